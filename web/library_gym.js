// Our replacements for functions of Emscripten's library (emcc --js-library).
mergeInto(LibraryManager.library, {
  // The drawing surface follows the screen's pixel density up to 2: a phone at 3 or more
  // would fill more than twice the pixels for a picture the eye hardly tells apart.
  emscripten_get_device_pixel_ratio: function () {
    var ratio = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
    return Math.min(2.0, ratio);
  },
});
