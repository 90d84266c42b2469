// The page's side of the image: its picture put on its canvas.
mergeInto(LibraryManager.library, {
  // Shows width x height RGBA pixels; without stretch at their own size, else filling the
  // element, each pixel a plain block (image-rendering: pixelated in the page's style).
  web_image_show__deps: ['$WebPage'],
  web_image_show: function(image, rgba, width, height, stretch) {
    var canvas = WebPage.elements[image];
    if (!rgba || width <= 0 || height <= 0) {
      canvas.width = canvas.height = 0;
      canvas.context = null;
      return;
    }
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      canvas.context = null;
    }
    canvas.classList.toggle('quorvel-natural', !stretch);
    canvas.context = canvas.context || canvas.getContext('2d', {alpha: false});
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    canvas.context.putImageData(new ImageData(pixels, width, height), 0, 0);
    WebPage.paints.push(performance.now());
    if (WebPage.paints.length > 4096) WebPage.paints.splice(0, 2048);
    ++WebPage.paintCount;
  },
});
