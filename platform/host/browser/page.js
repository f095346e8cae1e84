// The page's half of the browser host (browser.cpp): canvases, the mouse
// and keys of the whole page, Web Audio, the clock, and turns for the browser.
//
// The page may set, before the program starts:
//   Module.screenElement  where the canvases go (default: document.body)
//   Module.onProgramEnd   called as onProgramEnd(exitCode, framesShown) when the program ends
//   Module.onLayout       called as onLayout(left, top, width, height), in CSS pixels, where a
//                         shown window's canvas stands whenever it is placed
//   Module.onFirstFrame   called once, as soon as the program's first picture is on a canvas

mergeInto(LibraryManager.library, {
  $VorlaniWeb__deps: ['$VorlaniSound'],
  $VorlaniWeb: {
    windows: {},     // id: {canvas, context, image, width, height, shown}
    nextId: 1,
    presented: false,  // whether a picture has been put on a canvas yet
    events: [],      // [kind, window, x, y, key, buttons] as host.h's Event
    held: 0,         // MK_ flags of the buttons held anywhere on the page
    keys: {},        // virtual keys held
    pointer: null,   // the last position sent, [window, x, y]
    wake: null,      // ends a wait for input
    waiting: null,   // keeps the wait in progress going by turns while a touch is down
    touches: {},     // pointerId: true for each finger or pen on the page
    lastTurn: 0,     // when the browser last had its turn (performance.now())
    channel: null,   // a task queue that, unlike a timer, is not held back
    turns: [],
    started: false,

    // host.h's EventKind, MK_ flags and virtual keys.
    MOUSE_MOVE: 0, BUTTON_DOWN: 1, BUTTON_UP: 2, KEY_DOWN: 3, KEY_UP: 4,
    BUTTONS: [[1, 0x01, 0x0001], [2, 0x02, 0x0002], [4, 0x04, 0x0010]],  // [e.buttons bit, VK_, MK_]
    NAMED_KEYS: {
      Space: 0x20, Escape: 0x1B, Enter: 0x0D, NumpadEnter: 0x0D, Backspace: 0x08, Tab: 0x09, Delete: 0x2E,
      ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, ShiftLeft: 0x10, ShiftRight: 0x10,
      ControlLeft: 0x11, ControlRight: 0x11, AltLeft: 0x12, AltRight: 0x12
    },

    start: function() {
      if (VorlaniWeb.started) return;
      VorlaniWeb.started = true;
      VorlaniWeb.lastTurn = performance.now();
      var pointer = VorlaniWeb.onPointer;
      ['pointerdown', 'pointermove', 'pointerup', 'pointercancel'].forEach(function(type) {
        window.addEventListener(type, pointer, true);
      });
      window.addEventListener('keydown', VorlaniWeb.onKey, true);
      window.addEventListener('keyup', VorlaniWeb.onKey, true);
      window.addEventListener('blur', VorlaniWeb.releaseAll);
      // Browsers let sound start only from a press or a key.
      ['pointerdown', 'pointerup', 'keydown', 'touchend'].forEach(function(type) {
        window.addEventListener(type, VorlaniSound.unlock, true);
      });
      window.addEventListener('resize', VorlaniWeb.layout);
      // A program resting in a wait for input goes on when the page is seen
      // again, or its window changes size or takes the focus.
      var rouse = function() {
        if (VorlaniWeb.wake && !document.hidden) VorlaniWeb.wake();
      };
      ['visibilitychange', 'resize', 'focus'].forEach(function(type) {
        (type === 'visibilitychange' ? document : window).addEventListener(type, rouse);
      });
    },

    queue: function(event) {
      VorlaniWeb.events.push(event);
      if (VorlaniWeb.wake) VorlaniWeb.wake();
      else if (VorlaniWeb.waiting) VorlaniWeb.waiting();
    },

    touching: function() {
      for (var id in VorlaniWeb.touches) return true;
      return false;
    },

    // The window a pointer event is for: the shown one under the pointer, else the newest shown.
    windowAt: function(e) {
      var found = 0, newest = 0;
      for (var id in VorlaniWeb.windows) {
        var w = VorlaniWeb.windows[id];
        if (!w.shown) continue;
        newest = +id;
        var r = w.canvas.getBoundingClientRect();
        if (e.clientX >= r.left && e.clientX < r.right && e.clientY >= r.top && e.clientY < r.bottom) found = +id;
      }
      return found || newest;
    },

    // Page coordinates in client pixels of the window's canvas.
    clientPoint: function(id, e) {
      var w = VorlaniWeb.windows[id];
      if (!w) return [0, 0];
      var r = w.canvas.getBoundingClientRect();
      if (!(r.width > 0 && r.height > 0)) return [-1, -1];
      return [Math.floor((e.clientX - r.left) * w.width / r.width),
              Math.floor((e.clientY - r.top) * w.height / r.height)];
    },

    // Every pointer event carries the buttons held; a change is a press or a release.
    onPointer: function(e) {
      if (e.pointerType && e.pointerType !== 'mouse') {
        if (e.type === 'pointerdown') VorlaniWeb.touches[e.pointerId] = true;
        else if (e.type !== 'pointermove') delete VorlaniWeb.touches[e.pointerId];
      }
      var id = VorlaniWeb.windowAt(e);
      var p = VorlaniWeb.clientPoint(id, e);
      var last = VorlaniWeb.pointer;
      if (!last || last[0] !== id || last[1] !== p[0] || last[2] !== p[1]) {
        VorlaniWeb.pointer = [id, p[0], p[1]];
        VorlaniWeb.queue([VorlaniWeb.MOUSE_MOVE, id, p[0], p[1], 0, VorlaniWeb.held]);
      }
      var now = e.type === 'pointercancel' ? 0 : e.buttons;
      VorlaniWeb.BUTTONS.forEach(function(b) {
        var down = (now & b[0]) !== 0;
        if (down === ((VorlaniWeb.held & b[2]) !== 0)) return;
        VorlaniWeb.held ^= b[2];
        VorlaniWeb.queue([down ? VorlaniWeb.BUTTON_DOWN : VorlaniWeb.BUTTON_UP, id, p[0], p[1], b[1], VorlaniWeb.held]);
      });
    },

    // The page can't see a release once it has lost the focus (a button let go
    // in another window after switching to it): what it thought held goes up
    // then, or the game would spin as if the button were never released.
    releaseAll: function() {
      var id = VorlaniWeb.pointer ? VorlaniWeb.pointer[0] : 0;
      var x = VorlaniWeb.pointer ? VorlaniWeb.pointer[1] : -1, y = VorlaniWeb.pointer ? VorlaniWeb.pointer[2] : -1;
      VorlaniWeb.BUTTONS.forEach(function(b) {
        if (!(VorlaniWeb.held & b[2])) return;
        VorlaniWeb.held ^= b[2];
        VorlaniWeb.queue([VorlaniWeb.BUTTON_UP, id, x, y, b[1], VorlaniWeb.held]);
      });
      VorlaniWeb.touches = {};
      for (var vk in VorlaniWeb.keys) {
        if (!VorlaniWeb.keys[vk]) continue;
        VorlaniWeb.keys[vk] = false;
        VorlaniWeb.queue([VorlaniWeb.KEY_UP, id, 0, 0, +vk, 0]);
      }
    },

    virtualKey: function(code) {
      var m = /^Key([A-Z])$/.exec(code) || /^Digit([0-9])$/.exec(code);
      if (m) return m[1].charCodeAt(0);
      if (code in VorlaniWeb.NAMED_KEYS) return VorlaniWeb.NAMED_KEYS[code];
      m = /^F([0-9]+)$/.exec(code);
      if (m && m[1] >= 1 && m[1] <= 12) return 0x70 + (m[1] - 1);
      var h = 0;  // anything else: a stable code of its own among the unassigned ones
      for (var i = 0; i < code.length; ++i) h = (h * 31 + code.charCodeAt(i)) & 0xF;
      return 0x88 + h;
    },

    onKey: function(e) {
      var vk = VorlaniWeb.virtualKey(e.code || '');
      var down = e.type === 'keydown';
      VorlaniWeb.keys[vk] = down;
      var newest = 0;
      for (var id in VorlaniWeb.windows) if (VorlaniWeb.windows[id].shown) newest = +id;
      VorlaniWeb.queue([down ? VorlaniWeb.KEY_DOWN : VorlaniWeb.KEY_UP, newest, 0, 0, vk, 0]);
    },

    // The largest whole number of device pixels per client pixel that fits
    // the page, edge to edge if need be (the page puts its text only in the
    // room left: Module.onLayout), centred on whole device pixels (on whole
    // CSS pixels at a whole ratio, what is left over going right or down), so
    // every client pixel is a sharp square of the same size. The canvas keeps its own size in CSS
    // pixels and a transform does the rest: a browser rounds a box's place and
    // size to its layout grid (whole CSS pixels under some device emulations),
    // which no size in device pixels survives at a ratio like 2.625, but it
    // draws a transform as given.
    layout: function() {
      var ratio = window.devicePixelRatio || 1;
      var pageW = Math.floor(window.innerWidth * ratio), pageH = Math.floor(window.innerHeight * ratio);
      for (var id in VorlaniWeb.windows) {
        var w = VorlaniWeb.windows[id];
        var k = Math.max(1, Math.min(Math.floor(pageW / w.width), Math.floor(pageH / w.height)));
        // At a whole ratio the place is on whole CSS pixels too: Firefox puts
        // a transform's move of a fraction of one (a third, at ratio 3) a
        // device pixel off.
        var grid = ratio === Math.floor(ratio) ? ratio : 1;
        var left = Math.max(0, Math.floor((pageW - w.width * k) / 2 / grid) * grid);
        var top = Math.max(0, Math.floor((pageH - w.height * k) / 2 / grid) * grid);
        var style = w.canvas.style;
        style.position = 'fixed';
        style.left = style.top = '0';
        style.width = w.width + 'px';
        style.height = w.height + 'px';
        style.transformOrigin = '0 0';
        style.transform = 'matrix(' + [k / ratio, 0, 0, k / ratio, left / ratio, top / ratio].join(',') + ')';
        if (w.shown && Module['onLayout'])
          Module['onLayout'](left / ratio, top / ratio, w.width * k / ratio, w.height * k / ratio);
      }
    },

    turn: function(then) {
      if (!VorlaniWeb.channel) {
        VorlaniWeb.channel = new MessageChannel();
        VorlaniWeb.channel.port1.onmessage = function() {
          VorlaniWeb.turns.shift()();
        };
      }
      VorlaniWeb.turns.push(then);
      VorlaniWeb.channel.port2.postMessage(0);
    }
  },

  vorlani_web_open__deps: ['$VorlaniWeb'],
  vorlani_web_open: function() {
    if (typeof document === 'undefined') return 0;
    VorlaniWeb.start();
    return 1;
  },

  vorlani_web_screen_size: function(width, height) {
    HEAP32[width >> 2] = (window.screen && window.screen.width) || 1024;
    HEAP32[height >> 2] = (window.screen && window.screen.height) || 768;
  },

  vorlani_web_create_window__deps: ['$VorlaniWeb'],
  vorlani_web_create_window: function(caption, width, height) {
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', UTF8ToString(caption));
    canvas.style.display = 'none';
    canvas.style.imageRendering = 'pixelated';
    canvas.style.touchAction = 'none';
    canvas.addEventListener('contextmenu', function(e) {
      e.preventDefault();
    });
    var context = canvas.getContext('2d', {alpha: false});
    if (!context) return 0;
    (Module['screenElement'] || document.body).appendChild(canvas);
    var id = VorlaniWeb.nextId++;
    VorlaniWeb.windows[id] = {canvas: canvas, context: context, image: null, width: width, height: height, shown: false};
    VorlaniWeb.layout();
    return id;
  },

  vorlani_web_show_window__deps: ['$VorlaniWeb'],
  vorlani_web_show_window: function(id, show) {
    var w = VorlaniWeb.windows[id];
    if (!w) return;
    if (show && !w.shown) {
      // Black until the first frame, as a fresh window's client area.
      w.context.fillStyle = '#000';
      w.context.fillRect(0, 0, w.width, w.height);
    }
    w.shown = !!show;
    w.canvas.style.display = show ? 'block' : 'none';
    VorlaniWeb.layout();
  },

  vorlani_web_destroy_window__deps: ['$VorlaniWeb'],
  vorlani_web_destroy_window: function(id) {
    var w = VorlaniWeb.windows[id];
    if (!w) return;
    delete VorlaniWeb.windows[id];
    if (w.canvas.parentNode) w.canvas.parentNode.removeChild(w.canvas);
  },

  vorlani_web_present__deps: ['$VorlaniWeb'],
  vorlani_web_present: function(id, rgba, width, height) {
    var w = VorlaniWeb.windows[id];
    if (!w) return;
    if (!w.image || w.image.width !== width || w.image.height !== height) w.image = w.context.createImageData(width, height);
    w.image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    w.context.putImageData(w.image, 0, 0);
    if (!VorlaniWeb.presented) {
      VorlaniWeb.presented = true;
      if (Module['onFirstFrame']) Module['onFirstFrame']();
    }
  },

  vorlani_web_poll__deps: ['$VorlaniWeb'],
  vorlani_web_poll: function(out) {
    var e = VorlaniWeb.events.shift();
    if (!e) return 0;
    for (var i = 0; i < 6; ++i) HEAP32[(out >> 2) + i] = e[i];
    return 1;
  },

  // A program that hasn't waited for 8 ms is due to let the browser draw and take input.
  vorlani_web_turn_due__deps: ['$VorlaniWeb'],
  vorlani_web_turn_due: function() {
    return performance.now() - VorlaniWeb.lastTurn >= 8 ? 1 : 0;
  },

  // The program goes on as a callback of the browser's: callUserCallback
  // takes its end (ExitProcess) and anything it throws.
  vorlani_web_yield__deps: ['$VorlaniWeb', '$callUserCallback'],
  vorlani_web_yield: function() {
    Asyncify.handleSleep(function(wakeUp) {
      VorlaniWeb.turn(function() {
        VorlaniWeb.lastTurn = performance.now();
        callUserCallback(wakeUp);
      });
    });
  },

  // While a finger is down on a part of the page that takes no gestures
  // (touch-action: none), Chromium holds timers back until it is lifted, so
  // a program asleep when a tap begins would wake only after it ended and see
  // the press and the release together, as if the tap had not been held. So
  // while a touch is down the wait also watches its end itself, turn by turn.
  vorlani_web_wait__deps: ['$VorlaniWeb', '$callUserCallback'],
  vorlani_web_wait: function(milliseconds, untilInput) {
    Asyncify.handleSleep(function(wakeUp) {
      var timer = 0, done = false, end = performance.now() + (milliseconds >>> 0), watching = false;
      function finish() {
        if (done) return;
        done = true;
        clearTimeout(timer);
        if (VorlaniWeb.wake === finish) VorlaniWeb.wake = null;
        if (VorlaniWeb.waiting === watch) VorlaniWeb.waiting = null;
        VorlaniWeb.lastTurn = performance.now();
        callUserCallback(wakeUp);
      }
      function check() {
        watching = false;
        if (performance.now() >= end) finish();
        else watch();
      }
      function watch() {
        if (done || watching || !VorlaniWeb.touching()) return;
        watching = true;
        VorlaniWeb.turn(check);
      }
      if (untilInput && VorlaniWeb.events.length) {
        VorlaniWeb.turn(finish);  // input is there already: only the turn
        return;
      }
      if (milliseconds >>> 0 !== 0xFFFFFFFF) timer = setTimeout(finish, milliseconds >>> 0);  // else no limit
      if (untilInput) VorlaniWeb.wake = finish;
      VorlaniWeb.waiting = watch;
      watch();
    });
  },

  // Does nothing: the build counts it among the waits (link-settings.cmake), so
  // that every call of a window procedure is rewritten as a place one can happen.
  vorlani_web_procedure: function() {},

  vorlani_web_key_down__deps: ['$VorlaniWeb'],
  vorlani_web_key_down: function(vk) {
    for (var i = 0; i < VorlaniWeb.BUTTONS.length; ++i)
      if (VorlaniWeb.BUTTONS[i][1] === vk) return (VorlaniWeb.held & VorlaniWeb.BUTTONS[i][2]) ? 1 : 0;
    return VorlaniWeb.keys[vk] ? 1 : 0;
  },

  // The wall clock, so that every load deals its own game.
  vorlani_web_milliseconds: function() {
    return Math.floor(performance.timeOrigin + performance.now()) % 4294967296;
  },

  vorlani_web_exit__deps: ['$VorlaniSound'],
  vorlani_web_exit: function(code, frames) {
    VorlaniSound.stop();
    if (Module['onProgramEnd']) Module['onProgramEnd'](code >>> 0, frames);
  }
});
