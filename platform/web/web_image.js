// The page's side of the image: its picture put on its canvas.
mergeInto(LibraryManager.library, {
  // Pictures following each other are an animation: the canvas's accessible name says so while
  // they come, and changes only when that starts or stops, never with each picture. An animation
  // has stopped when no picture came for half a second.
  $WebImage: {
    still: 500,
    animating: function(canvas, now) {
      var last = canvas.lastPaint;
      canvas.lastPaint = now;
      if (last !== undefined && now - last < WebImage.still && !canvas.isAnimating) {
        canvas.isAnimating = true;
        canvas.setAttribute('aria-label', canvas.pictureName + ', animating');
      }
      if (!canvas.stillTimer) canvas.stillTimer = setTimeout(function check() {
        var idle = performance.now() - canvas.lastPaint;
        if (idle < WebImage.still) {
          canvas.stillTimer = setTimeout(check, WebImage.still - idle);
          return;
        }
        canvas.stillTimer = 0;
        if (canvas.isAnimating) {
          canvas.isAnimating = false;
          canvas.setAttribute('aria-label', canvas.pictureName + ', not animating');
        }
      }, WebImage.still);
    },
  },

  // Shows width x height RGBA pixels; without stretch at their own size, else filling the
  // element, each pixel a plain block (image-rendering: pixelated in the page's style).
  web_image_show__deps: ['$WebPage', '$WebImage'],
  web_image_show: function(image, rgba, width, height, stretch) {
    var canvas = WebPage.elements[image];
    if (!rgba || width <= 0 || height <= 0) {
      canvas.width = canvas.height = 0;
      canvas.context = canvas.picture = null;
      return;
    }
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      canvas.context = canvas.picture = null;
    }
    if (canvas.stretched !== !!stretch) {
      canvas.stretched = !!stretch;
      canvas.classList.toggle('quorvel-natural', !stretch);
    }
    canvas.context = canvas.context || canvas.getContext('2d', {alpha: false});
    // The pixels stay where the program keeps them from frame to frame, so one view of them serves
    // every frame, until they move or the heap grows (which gives it a new buffer). A frame costs
    // the page no allocation then, 40 times a second.
    var picture = canvas.picture;
    if (!picture || picture.data.byteOffset !== rgba || picture.data.buffer !== HEAPU8.buffer) {
      var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
      picture = canvas.picture = new ImageData(pixels, width, height);
    }
    canvas.context.putImageData(picture, 0, 0);
    var now = performance.now();
    WebImage.animating(canvas, now);
    WebPage.paints.push(now);
    if (WebPage.paints.length > 4096) WebPage.paints.splice(0, 2048);
    ++WebPage.paintCount;
  },
});
