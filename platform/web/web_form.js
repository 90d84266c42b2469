// The page's side of a form: a section with a heading bar and a client area, which hears the keys,
// and what every element of a form can be given (bounds, colour, font), and its removal.
mergeInto(LibraryManager.library, {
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
    // The client area takes the focus from a click on it: to assistive technology, the window's
    // controls as a group with the window's name.
    client.setAttribute('role', 'group');
    client.setAttribute('aria-labelledby', caption.id);
    // The heading bar stands for a window's title bar: clicking it leaves the focus where it was
    // in the form, or brings it to the form.
    caption.addEventListener('mousedown', function(event) {
      event.preventDefault();
      if (!form.contains(document.activeElement)) client.focus();
    });
    client.addEventListener('keydown', function(event) {
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      if (event.key === 'Tab') {
        // Tab on the last control of the tab order (Shift+Tab on the first) leaves the form for
        // the page, as the browser moves it; within the form the layer walks its tab order.
        var order = form.tabOrder, at = order.indexOf(document.activeElement);
        var edge = order.length && at === (event.shiftKey ? 0 : order.length - 1);
        if (edge && !WebPage.queue.length) return;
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
    WebPage.mainForm = form;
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
    // The controls' elements in tab order, so that the browser, coming into the form with Tab or
    // Shift+Tab, and a screen reader, reading it, go the form's way too.
    var focused = document.activeElement;
    f.tabOrder.forEach(function(focusable) {
      f.client.append(focusable.closest('[data-control]'));
    });
    if (focused && focused !== document.activeElement && focused.isConnected) focused.focus();
  },

  web_form_show__deps: ['$WebPage'],
  web_form_show: function(form) {
    var f = WebPage.elements[form];
    f.hidden = false;
    if (f.tabOrder.length && !f.contains(document.activeElement)) f.tabOrder[0].focus();
  },

  web_form_move_focus__deps: ['$WebPage'],
  web_form_move_focus: function(form, backwards) {
    var f = WebPage.elements[form], order = f.tabOrder;
    if (!order.length) return;
    var at = order.indexOf(document.activeElement);
    // Past either end the focus leaves the form for the page's own controls, when there are any;
    // only a page of nothing but the form walks round.
    var last = at === (backwards ? 0 : order.length - 1);
    var beside = last ? WebPage.besideForm(f, backwards) : null;
    if (beside) {
      beside.focus();
      return;
    }
    var next = at < 0 ? (backwards ? order.length - 1 : 0)
                      : (at + (backwards ? order.length - 1 : 1)) % order.length;
    order[next].focus();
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
});
