// The page around the program: what it says while loading and after a fatal error, the stop
// control for screens without an Esc key, and the service worker that keeps the page for offline
// visits. It runs before quorvel.js, which reads Module.
'use strict';

function quorvelStopped(what) {
  document.getElementById('quorvel-status').textContent =
    'Quorvel stopped: ' + String(what).replace(/\.+$/, '') + '. Reload the page to start it again.';
}

var Module = {
  printErr: function(text) { console.error(text); },
  onRuntimeInitialized: function() { document.getElementById('quorvel-status').textContent = ''; },
  onAbort: quorvelStopped,
  // What assistive technology calls the form's picture.
  quorvelPictureName: 'Checkerboard',
};

// An error no handler of the program caught ends it, also one the browser raised inside it.
window.addEventListener('error', function(event) { quorvelStopped(event.message); });
window.addEventListener('unhandledrejection', function(event) { quorvelStopped(String(event.reason)); });

// Stop types Esc to the program's window, as the key would: the window hears it first and
// decides, whichever of its controls has the focus.
document.addEventListener('DOMContentLoaded', function() {
  document.getElementById('quorvel-stop').addEventListener('click', function() {
    var page = Module.quorvelPage;
    if (page) page.typeKey(27);
  });
});

// A service worker needs a secure context (https, or http on this machine); elsewhere the page
// works as before, only not offline.
if ('serviceWorker' in navigator && window.isSecureContext) {
  window.addEventListener('load', function() {
    navigator.serviceWorker.register('quorvel-sw.js').catch(function(error) {
      console.warn('Quorvel will not work offline: ' + error);
    });
  });
}
