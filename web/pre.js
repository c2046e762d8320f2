// Runs inside the game's module before main (emcc --pre-js): mounts the progress folder on the
// browser's IndexedDB and reads it in before the game starts, and gives the game its flush.
// The page (index.html) may have set Module.gymSeed, Module.gymLog and the loading hooks.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('gym-progress');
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
