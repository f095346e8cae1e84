// The page's sound for the host (browser.cpp): Web Audio, which a browser
// lets start only from a press or a key (page.js listens for them and
// calls VorlaniSound.unlock).

mergeInto(LibraryManager.library, {
  $VorlaniSound: {
    audio: null,
    playing: null,
    asked: null,  // a sound asked for before the page could play one: [left, right] samples

    // A touch allows sound only once it is lifted, a click from its press:
    // a context made before that would start suspended, and Chromium warns.
    // A sound the program asked for before then starts now: the tap that
    // moved a tile is heard as it ends.
    unlock: function() {
      if (navigator.userActivation && !navigator.userActivation.isActive) return;
      if (!VorlaniSound.audio) {
        var Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        try {
          VorlaniSound.audio = new Context();
        } catch (err) {
          return;
        }
      }
      if (VorlaniSound.audio.state === 'suspended') VorlaniSound.audio.resume();
      var asked = VorlaniSound.asked;
      VorlaniSound.asked = null;
      if (asked) VorlaniSound.start(asked);
    },

    // [left, right] samples at 44100 Hz, as Web Audio takes them.
    start: function(channels) {
      var audio = VorlaniSound.audio;
      var buffer = audio.createBuffer(2, channels[0].length, 44100);
      buffer.copyToChannel(channels[0], 0);
      buffer.copyToChannel(channels[1], 1);
      var node = audio.createBufferSource();
      node.buffer = buffer;
      node.connect(audio.destination);
      node.onended = function() {
        if (VorlaniSound.playing === node) VorlaniSound.playing = null;
      };
      node.start();
      VorlaniSound.playing = node;
    },

    stop: function() {
      var node = VorlaniSound.playing;
      VorlaniSound.playing = null;
      VorlaniSound.asked = null;
      if (!node) return;
      try {
        node.stop();
      } catch (err) {
      }
      node.disconnect();
    }
  },

  // Interleaved 16-bit stereo at 44100 Hz; no samples: only stops. Before
  // the page may play sound the samples wait for the press that allows it.
  vorlani_web_play__deps: ['$VorlaniSound'],
  vorlani_web_play: function(samples, count) {
    VorlaniSound.stop();
    var frames = (count >>> 0) >> 1;
    if (!frames) return;
    var from = samples >> 1, channels = [new Float32Array(frames), new Float32Array(frames)];
    for (var channel = 0; channel < 2; ++channel) {
      var data = channels[channel];
      for (var i = 0; i < frames; ++i) data[i] = HEAP16[from + 2 * i + channel] / 32768;
    }
    if (VorlaniSound.audio) VorlaniSound.start(channels);
    else VorlaniSound.asked = channels;
  }
});
