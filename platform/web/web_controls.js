// The page's side of the controls: a <button>, a check box in its <label>, a <canvas> for an image.
mergeInto(LibraryManager.library, {
  // kind: 1 push button, 2 check box, 3 image.
  web_control_create__deps: ['$WebPage'],
  web_control_create: function(form, kind, name) {
    var outer, focusable = null;
    if (kind === 1) {
      outer = focusable = document.createElement('button');
      outer.type = 'button';
      outer.className = 'quorvel-button';
    } else if (kind === 2) {
      outer = document.createElement('label');
      outer.className = 'quorvel-check';
      focusable = document.createElement('input');
      focusable.type = 'checkbox';
      outer.text = document.createElement('span');
      outer.append(focusable, outer.text);
    } else {
      outer = document.createElement('canvas');
      outer.className = 'quorvel-image';
      // A picture to assistive technology, named by the page (Module.quorvelPictureName), with
      // whether it is animating (web_image.js).
      outer.setAttribute('role', 'img');
      outer.pictureName = Module['quorvelPictureName'] || 'Picture';
      outer.setAttribute('aria-label', outer.pictureName + ', not animating');
      // A canvas of no pixels shows nothing: the form's background, until there is a picture.
      outer.width = outer.height = 0;
    }
    outer.dataset.control = UTF8ToString(name);
    outer.focusable = focusable;
    if (focusable) focusable.tabIndex = -1;
    var handle = WebPage.add(outer);
    if (focusable) {
      focusable.quorvelHandle = handle;
      focusable.addEventListener('click', function(event) {
        // The layer owns a box's state: it hears of the click and sets the box itself.
        if (kind === 2) event.preventDefault();
        WebPage.post([1, handle]);
      });
    }
    WebPage.elements[form].client.append(outer);
    return handle;
  },

  web_control_set_caption__deps: ['$WebPage'],
  web_control_set_caption: function(control, caption) {
    var c = WebPage.elements[control];
    (c.text || c).textContent = UTF8ToString(caption);
  },

  web_check_box_set_checked__deps: ['$WebPage'],
  web_check_box_set_checked: function(box, checked) {
    WebPage.elements[box].focusable.checked = !!checked;
  },
});
