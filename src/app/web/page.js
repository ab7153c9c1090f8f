// The page around the game: the emscripten Module (canvas, console lines, loading status),
// messages to the player, the automation hook window.havoc, and the service worker that lets a
// second visit play offline.
'use strict';
(function () {
  var canvas = document.getElementById('canvas');
  var loading = document.getElementById('loading');
  var messages = document.getElementById('messages');
  var shown = {};

  function showMessage(text) {
    console.warn('[page] ' + text);
    if (shown[text]) return;
    shown[text] = true;
    var box = document.createElement('div');
    box.className = 'message';
    box.textContent = text;
    var close = document.createElement('button');
    close.type = 'button';
    close.setAttribute('aria-label', 'Close');
    close.textContent = '\u00d7';
    close.addEventListener('click', function () { box.remove(); delete shown[text]; });
    box.appendChild(close);
    messages.appendChild(box);
  }

  // Measurements the game reports after each drawn frame (see the benchmark script).
  var havoc = window.havoc = {
    firstFrameMs: null,
    frames: 0,
    frameWorkMs: [],
    levelSwitchMs: [],
    messages: function () {
      return Array.prototype.map.call(messages.querySelectorAll('.message'), function (m) { return m.firstChild.textContent; });
    },
    // The same JSON lines as --report: one per attempt, the one being played included.
    report: function () {
      if (!window.Module || !Module._havoc_report) return '';
      return UTF8ToString(Module._havoc_report());
    },
    // What is on screen now: level, started, won, lost, paused, the bot's run done, saving.
    state: function () {
      if (!window.Module || !Module._havoc_state) return null;
      return JSON.parse(UTF8ToString(Module._havoc_state()));
    }
  };

  function frameDrawn(workMs, levelLoaded) {
    if (havoc.firstFrameMs === null) {
      havoc.firstFrameMs = performance.now();
      loading.remove();
    }
    havoc.frames++;
    if (havoc.frameWorkMs.length < 100000) havoc.frameWorkMs.push(workMs);
    if (levelLoaded) havoc.levelSwitchMs.push(workMs);
  }

  // Nothing to scroll, zoom or select: the game takes every touch.
  ['touchmove', 'gesturestart', 'dblclick', 'contextmenu'].forEach(function (type) {
    document.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
  });

  // A browser without WebGL 2 at all is told at once; one that has it switched off (or cannot make
  // a context) is told by the game when it opens its window.
  if (typeof WebGL2RenderingContext === 'undefined') {
    loading.remove();
    showMessage('Gallery Havoc needs WebGL 2, which this browser does not offer (or has switched off). ' +
                'Try a current Chrome, Firefox or Safari.');
    return;
  }

  window.Module = {
    canvas: canvas,
    arguments: [],
    print: function (text) { console.log(text); },
    printErr: function (text) {
      if (/^\[error\]/.test(text)) console.error(text);
      else if (/^\[warning\]/.test(text)) console.warn(text);
      else console.log(text);
    },
    setStatus: function (text) {
      if (!loading.isConnected) return;
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      loading.textContent = m ? 'Loading Gallery Havoc… ' + Math.round(100 * m[1] / m[2]) + ' %' : 'Loading Gallery Havoc…';
    },
    onAbort: function (what) {
      showMessage('The game stopped because of an error (' + what + '). Reload the page to play again; your saved progress is kept.');
    },
    havocPage: { showMessage: showMessage, frameDrawn: frameDrawn }
  };

  canvas.addEventListener('webglcontextlost', function (e) {
    e.preventDefault();
    showMessage('The browser took the graphics away from the game. Reload the page to play on; your saved progress is kept.');
  });

  var script = document.createElement('script');
  script.src = 'havoc.js';
  script.async = true;
  script.onerror = function () { showMessage('The game could not be loaded. Check the connection and reload the page.'); };
  document.body.appendChild(script);

  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch(function (err) {
      console.warn('[warning] Offline play is not available: ' + err);
    });
  }
})();
