// The page's side of the web backend: the DOM elements of forms and controls, the message queue
// that the DOM's events feed, and the waits that hand the one thread back to the browser.
//
// Every element the backend makes is known to the C++ side by a handle, its index in
// WebPage.elements (0: none). Messages are small arrays, taken one at a time by web_next_message:
//   [1, control]                          a click on a button or check box
//   [2, form, character, repeat]          a character typed while the form has the focus
//   [3, form, backwards]                  Tab or Shift+Tab
mergeInto(LibraryManager.library, {
  $WebPage: {
    elements: [null],
    queue: [],
    // Resumes a wait for messages; the next message or a wake-up calls it.
    resume: null,
    woken: false,
    // When each of the last frames reached the canvas (performance.now()), for anyone measuring
    // the page's pacing from outside; bounded.
    paints: [],
    paintCount: 0,
    // The most the suspended C++ call chain has needed of Asyncify's save area, and of the C++
    // stack, in bytes: the cost of deep nesting, read by the tests.
    deepestSave: 0,
    deepestStack: 0,

    add: function(element) {
      element.quorvelHandle = WebPage.elements.length;
      WebPage.elements.push(element);
      return element.quorvelHandle;
    },
    handleOf: function(element) {
      return element && element.quorvelHandle ? element.quorvelHandle : 0;
    },
    post: function(message) {
      WebPage.queue.push(message);
      WebPage.wakeSoon();
    },
    // Never resumes C++ inside a DOM event's dispatch: a check box reverts a cancelled click only
    // after its listeners ran, and would undo a state the layer had set meanwhile.
    wakeSoon: function() {
      var resume = WebPage.resume;
      if (!resume) return;
      WebPage.resume = null;
      setTimeout(resume, 0);
    },
    // Suspends the C++ caller until resume(value) is called; startAsync arranges that.
    suspend: function(startAsync) {
      return Asyncify.handleSleep(function(wakeUp) {
        startAsync(function(value) {
          WebPage.measure();
          wakeUp(value);
        });
      });
    },
    measure: function() {
      var save = Asyncify.currData;
      if (save) WebPage.deepestSave = Math.max(WebPage.deepestSave, HEAP32[save >> 2] - save - 12);
    },
    // The character a key press types, as the layer hears it; -1 for keys that type none.
    character: function(event) {
      switch (event.key) {
        case 'Escape': return 27;
        case 'Enter': return 13;
        case 'Backspace': return 8;
      }
      if (event.key.length !== 1) return -1;
      var code = event.key.charCodeAt(0);
      return code > 0 && code < 128 ? code : -1;
    },
    style: function(element, css) {
      Object.assign(element.style, css);
    },
  },

  web_page_init__deps: ['$WebPage'],
  web_page_init: function() {
    var place = document.getElementById('quorvel') || document.body;
    if (!place) return 0;
    WebPage.place = place;
    Module['quorvelPage'] = WebPage;
    return 1;
  },

  // The program has ended (it does so only after an error at its start): the page says so.
  web_page_ended__deps: ['$WebPage'],
  web_page_ended: function() {
    var status = document.getElementById('quorvel-status');
    if (status) status.textContent = 'Quorvel has ended. Reload the page to start it again.';
  },

  web_form_create__deps: ['$WebPage'],
  web_form_create: function() {
    var form = document.createElement('section');
    form.className = 'quorvel-form';
    form.hidden = true;
    var caption = document.createElement('h1');
    caption.className = 'quorvel-caption';
    var client = document.createElement('div');
    client.className = 'quorvel-client';
    // Clicking the form's background takes the focus there, as clicking a window does.
    client.tabIndex = -1;
    form.append(caption, client);
    form.caption = caption;
    form.client = client;
    form.tabOrder = [];
    var handle = WebPage.add(form);
    form.setAttribute('aria-labelledby', caption.id = 'quorvel-caption-' + handle);
    // The heading bar stands for a window's title bar: clicking it leaves the focus where it was
    // in the form, or brings it to the form.
    caption.addEventListener('mousedown', function(event) {
      event.preventDefault();
      if (!form.contains(document.activeElement)) client.focus();
    });
    client.addEventListener('keydown', function(event) {
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      if (event.key === 'Tab') {
        event.preventDefault();
        WebPage.post([3, handle, event.shiftKey ? 1 : 0]);
        return;
      }
      var c = WebPage.character(event);
      if (c < 0) return;
      // The form hears the key first and decides; the browser's own use of it (Space on a
      // button or box, Enter on a button) would act before that.
      event.preventDefault();
      WebPage.post([2, handle, c, event.repeat ? 1 : 0]);
    });
    client.addEventListener('keyup', function(event) {
      if (event.key === ' ') event.preventDefault();
    });
    WebPage.place.append(form);
    return handle;
  },

  web_form_set_caption__deps: ['$WebPage'],
  web_form_set_caption: function(form, caption) {
    var f = WebPage.elements[form];
    f.caption.textContent = UTF8ToString(caption);
    if (f.main) document.title = f.caption.textContent;
  },

  web_form_set_main__deps: ['$WebPage'],
  web_form_set_main: function(form) {
    var f = WebPage.elements[form];
    f.main = true;
    document.title = f.caption.textContent;
  },

  web_form_set_client_size__deps: ['$WebPage'],
  web_form_set_client_size: function(form, width, height) {
    WebPage.style(WebPage.elements[form].client, {width: width + 'px', height: height + 'px'});
  },

  web_form_set_tab_order__deps: ['$WebPage'],
  web_form_set_tab_order: function(form, controls, count) {
    var f = WebPage.elements[form];
    f.tabOrder = [];
    for (var i = 0; i < count; ++i) {
      var control = WebPage.elements[HEAP32[(controls >> 2) + i]];
      if (!control) continue;
      control.focusable.tabIndex = 0;
      f.tabOrder.push(control.focusable);
    }
  },

  web_form_show__deps: ['$WebPage'],
  web_form_show: function(form) {
    var f = WebPage.elements[form];
    f.hidden = false;
    if (f.tabOrder.length && !f.contains(document.activeElement)) f.tabOrder[0].focus();
  },

  web_form_move_focus__deps: ['$WebPage'],
  web_form_move_focus: function(form, backwards) {
    var order = WebPage.elements[form].tabOrder;
    if (!order.length) return;
    var at = order.indexOf(document.activeElement);
    var next = at < 0 ? (backwards ? order.length - 1 : 0)
                      : (at + (backwards ? order.length - 1 : 1)) % order.length;
    order[next].focus();
  },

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

  web_element_destroy__deps: ['$WebPage'],
  web_element_destroy: function(element) {
    var e = WebPage.elements[element];
    WebPage.elements[element] = null;
    if (e) e.remove();
  },

  web_element_set_bounds__deps: ['$WebPage'],
  web_element_set_bounds: function(element, left, top, width, height) {
    WebPage.style(WebPage.elements[element], {
      left: left + 'px', top: top + 'px', width: width + 'px', height: height + 'px'});
  },

  web_element_set_color__deps: ['$WebPage'],
  web_element_set_color: function(element, color) {
    var e = WebPage.elements[element];
    (e.client || e).style.background = UTF8ToString(color);
  },

  web_element_set_font__deps: ['$WebPage'],
  web_element_set_font: function(element, family, pixels, color) {
    var e = WebPage.elements[element];
    WebPage.style(e.client || e, {
      fontFamily: UTF8ToString(family), fontSize: pixels + 'px', fontWeight: 'normal',
      fontStyle: 'normal', textDecoration: 'none', color: UTF8ToString(color)});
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

  web_next_message__deps: ['$WebPage'],
  web_next_message: function(out) {
    var message = WebPage.queue.shift();
    if (!message) return 0;
    for (var i = 1; i < message.length; ++i) HEAP32[(out >> 2) + i - 1] = message[i];
    return message[0];
  },

  // The control with the focus now: keys act on the control focused when the queue reaches them,
  // after the Tab presses queued before them.
  web_focused_control__deps: ['$WebPage'],
  web_focused_control: function() {
    return WebPage.handleOf(document.activeElement);
  },

  web_has_message__deps: ['$WebPage'],
  web_has_message: function() {
    return WebPage.queue.length > 0 ? 1 : 0;
  },

  web_wait_message__deps: ['$WebPage'],
  web_wait_message: function() {
    return WebPage.suspend(function(resume) {
      if (WebPage.queue.length || WebPage.woken) {
        WebPage.woken = false;
        setTimeout(resume, 0);
      } else {
        WebPage.resume = function() {
          WebPage.woken = false;
          resume();
        };
      }
    });
  },

  web_wake__deps: ['$WebPage'],
  web_wake: function() {
    WebPage.woken = true;
    WebPage.wakeSoon();
  },

  web_sleep__deps: ['$WebPage'],
  web_sleep: function(milliseconds) {
    WebPage.deepestStack = Math.max(WebPage.deepestStack, _emscripten_stack_get_base() - stackSave());
    return WebPage.suspend(function(resume) {
      setTimeout(resume, milliseconds);
    });
  },

  // The standard error box: a modal dialog in the page, which keeps the form from any input while
  // it is open. Returns when the user has dismissed it (OK, Enter or Esc).
  web_show_error__deps: ['$WebPage'],
  web_show_error: function(title, message) {
    var heading = UTF8ToString(title), text = UTF8ToString(message);
    return WebPage.suspend(function(resume) {
      var dialog = document.createElement('dialog');
      dialog.className = 'quorvel-error';
      dialog.setAttribute('role', 'alertdialog');
      var h = document.createElement('h2');
      var p = document.createElement('p');
      var form = document.createElement('form');
      var ok = document.createElement('button');
      h.textContent = heading || 'Error';
      h.id = 'quorvel-error-title';
      p.textContent = text;
      p.id = 'quorvel-error-text';
      dialog.setAttribute('aria-labelledby', h.id);
      dialog.setAttribute('aria-describedby', p.id);
      form.method = 'dialog';
      ok.textContent = 'OK';
      form.append(ok);
      dialog.append(h, p, form);
      var focusBefore = document.activeElement;
      // The box keeps the focus, as a modal box does: a click anywhere but on OK moves it nowhere,
      // so Enter still means OK.
      var keepFocus = function(event) {
        if (event.target !== ok) event.preventDefault();
      };
      document.addEventListener('mousedown', keepFocus, true);
      dialog.addEventListener('close', function() {
        document.removeEventListener('mousedown', keepFocus, true);
        dialog.remove();
        if (focusBefore && focusBefore.isConnected) focusBefore.focus();
        setTimeout(resume, 0);
      });
      document.body.append(dialog);
      dialog.showModal();
      ok.focus();
    });
  },
});
