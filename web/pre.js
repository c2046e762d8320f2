// Runs inside the game's module before main (emcc --pre-js): mounts the progress folder on the
// browser's IndexedDB and reads it in before the game starts, and gives the game its flush.
// The page (index.html) may have set Module.gymSeed, Module.gymLog, Module.gymOtherTab and the
// loading hooks.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('gym-progress');
  Module.gymTakeProgress(function () {
    try {
      FS.syncfs(true, function (err) {
        // The game then plays without saving over what it could not read (docs/web.md).
        if (err) Module.gymStoreReadError = (err && (err.name || err.message)) || String(err);
        removeRunDependency('gym-progress');
      });
    } catch (e) {
      Module.gymStoreReadError = (e && (e.name || e.message)) || String(e);
      removeRunDependency('gym-progress');
    }
  });
});

// One tab at a time plays with the saved progress: every flush writes a tab's whole copy of the
// file, so two tabs would write over each other's progress. A tab takes the progress before it
// reads the file and keeps it until it is closed; another tab of the game waits, says why
// (Module.gymOtherTab), and starts once the first is closed, with all the progress it saved.
// The browser's lock manager holds it where there is one (secure pages: https or this
// machine); elsewhere (plain http from another machine) the tabs ask each other over a
// broadcast channel.
Module.gymWaitNoticeMs = 500; // a reload lets go of the last page's hold within this
Module.gymTakeProgress = function (read) {
  var started = false, notice = null;
  var tell = function (waiting) { if (Module.gymOtherTab) Module.gymOtherTab(waiting); };
  var start = function () {
    if (started) return;
    started = true;
    if (notice !== null) clearTimeout(notice);
    tell(false);
    read();
  };
  notice = setTimeout(function () { notice = null; if (!started) tell(true); }, Module.gymWaitNoticeMs);
  if (typeof navigator !== 'undefined' && navigator.locks && navigator.locks.request) {
    try {
      navigator.locks.request('gym-progress', function () {
        start();
        return new Promise(function () {}); // held as long as this page lives
      }).catch(start); // no lock to be had here (an opaque origin): the page plays as before
      return;
    } catch (e) {
      // the same: fall through to the channel, or play
    }
  }
  if (typeof BroadcastChannel === 'undefined') return start();
  var channel = new BroadcastChannel('gym-progress');
  var holding = false, answered = false, asking = null;
  channel.onmessage = function (event) {
    if (event.data === 'who' && holding) channel.postMessage('mine');
    if (event.data === 'mine') answered = true;
    if (event.data === 'free' && !holding) ask();
  };
  // Asks who holds the progress; nobody answering in time, this tab takes it. A waiting tab
  // asks again every second, in case the holder went without a word.
  function ask() {
    if (holding || asking !== null) return;
    answered = false;
    channel.postMessage('who');
    asking = setTimeout(function () {
      asking = null;
      if (answered) return void setTimeout(ask, 1000);
      holding = true;
      start();
    }, 400);
  }
  window.addEventListener('pagehide', function () { if (holding) channel.postMessage('free'); });
  ask();
};

// Every file of /data gets a modification time later than any before: IDBFS copies a file only
// when its time differs from the copy's, and two writes in one millisecond would look alike.
Module.gymStamp = 0;
Module.gymFlush = function (id) {
  var done = function (err) {
    var reason = err ? ((err && (err.name || err.message)) || String(err)) : '';
    Module.ccall('gym_flush_ended', null, ['number', 'number', 'string'], [id, err ? 0 : 1, reason]);
  };
  try {
    var stamp = Math.max(Date.now(), Module.gymStamp + 1);
    Module.gymStamp = stamp;
    FS.readdir('/data').forEach(function (name) {
      if (name === '.' || name === '..') return;
      var path = '/data/' + name;
      if (FS.isFile(FS.stat(path).mode)) FS.utime(path, stamp, stamp);
    });
    FS.syncfs(false, done);
  } catch (e) {
    done(e);
  }
};

// The page is being closed or put away: what waits is written now.
if (typeof window !== 'undefined') {
  window.addEventListener('pagehide', function () {
    if (Module.calledRun) Module.ccall('gym_page_closing', null, [], []);
  });
}

// SDL plays through a ScriptProcessorNode, which browsers now warn about in the console. Where
// an AudioWorklet exists (secure pages: https or this machine), the same interface is served by
// one: the worklet keeps a short queue of SDL's blocks and asks for the next whenever it falls
// below two; SDL's callback fills each block on the main thread as before. Elsewhere SDL gets
// the browser's own node.
(function () {
  var Context = typeof AudioContext !== 'undefined' ? AudioContext : null;
  if (!Context || !Context.prototype.createScriptProcessor || typeof AudioWorkletNode === 'undefined') return;
  var processor =
    'class GymFeed extends AudioWorkletProcessor {' +
    '  constructor() { super(); this.queue = []; this.at = 0; this.asked = 0;' +
    '    this.port.onmessage = (e) => { this.queue.push(e.data); this.asked--; }; this.ask(); }' +
    '  ask() { while (this.queue.length + this.asked < 3) { this.asked++; this.port.postMessage(0); } }' +
    '  process(inputs, outputs) {' +
    '    const out = outputs[0], n = out[0].length; let done = 0;' +
    '    while (done < n && this.queue.length) {' +
    '      const block = this.queue[0], left = block[0].length - this.at, take = Math.min(left, n - done);' +
    '      for (let c = 0; c < out.length; ++c) out[c].set(block[Math.min(c, block.length - 1)].subarray(this.at, this.at + take), done);' +
    '      done += take; this.at += take;' +
    '      if (this.at >= block[0].length) { this.queue.shift(); this.at = 0; }' +
    '    }' +
    '    for (let c = 0; c < out.length; ++c) out[c].fill(0, done);' +
    '    this.ask(); return true; } }' +
    'registerProcessor("gym-feed", GymFeed);';
  var moduleUrl = null;
  var original = Context.prototype.createScriptProcessor;
  Context.prototype.createScriptProcessor = function (frames, inputs, channels) {
    var context = this;
    if (!context.audioWorklet || inputs > 0) return original.call(context, frames, inputs, channels);
    moduleUrl = moduleUrl || URL.createObjectURL(new Blob([processor], { type: 'text/javascript' }));
    var shim = { onaudioprocess: null, node: null, destination: null, closed: false };
    // One of SDL's blocks, as an AudioBuffer would give it.
    function fill() {
      var data = [];
      for (var c = 0; c < channels; ++c) data.push(new Float32Array(frames));
      var buffer = { numberOfChannels: channels, length: frames, getChannelData: function (k) { return data[k]; } };
      if (shim.onaudioprocess) shim.onaudioprocess({ outputBuffer: buffer });
      return data;
    }
    context.audioWorklet.addModule(moduleUrl).then(function () {
      if (shim.closed) return;
      shim.node = new AudioWorkletNode(context, 'gym-feed', { numberOfInputs: 0, numberOfOutputs: 1,
                                                              outputChannelCount: [channels] });
      shim.node.port.onmessage = function () {
        var data = fill();
        shim.node.port.postMessage(data, data.map(function (d) { return d.buffer; }));
      };
      if (shim.destination) shim.node.connect(shim.destination);
    }).catch(function (e) {
      if (Module.printErr) Module.printErr('sound: ' + e);
    });
    shim.connect = function (destination) {
      shim.destination = destination;
      if (shim.node) shim.node.connect(destination);
    };
    shim.disconnect = function () {
      shim.closed = true;
      if (shim.node) shim.node.disconnect();
    };
    return shim;
  };
})();
