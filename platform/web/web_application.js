// The page's side of the web backend's application: the message queue that the DOM's events feed,
// the waits that hand the one thread back to the browser, and the error box. The form, its controls
// and the image have their parts in web_form.js, web_controls.js and web_image.js.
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
    // The main form, which hears the keys the page types for the user (0: none yet).
    mainForm: 0,
    // A key typed to the main form from outside it, by the page's own controls: the very message
    // a key press in the form sends, so the form hears it first, whichever control has the focus.
    typeKey: function(character) {
      if (WebPage.mainForm) WebPage.post([2, WebPage.mainForm, character, 0]);
    },
    // The element of the page that Tab reaches after (or, backwards, before) the form, outside it;
    // null when the page has none there.
    besideForm: function(form, backwards) {
      var candidates =
          document.querySelectorAll('a[href], button, input, select, textarea, [tabindex]');
      var found = null;
      for (var i = 0; i < candidates.length; ++i) {
        var e = candidates[i];
        var reached = e.tabIndex >= 0 && !e.disabled && e.getClientRects().length;
        if (form.contains(e) || !reached) continue;
        var after = form.compareDocumentPosition(e) & Node.DOCUMENT_POSITION_FOLLOWING;
        if (backwards && !after) found = e;
        if (!backwards && after) return e;
      }
      return found;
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
