// The Zelvora page: loads the wasm module and its data file, hands the
// module the browser's keys, buttons, clicks and timer wake-ups (the module
// decides what they do and when its timers are due), shows its screen, plays
// cues through WebAudio and keeps the whole machine (a snapshot, the same
// bytes as the desktop program's saved game), its refill clock and the
// player's stats in the browser's store, with export and import of the
// machine as a file.
// With ?replay=FILE&ticks=N it is the check mode: it plays the replay file
// (from the snapshot its '# state:' line names, if any) as fast as it can
// and shows the last trace line and frame hash.
// With ?cabinet=ws://HOST:PORT/CODE (and &watch=1 to watch) it joins a shared
// cabinet (shell/web/cabinet.js): the machine and the medals are the
// cabinet's, so the page keeps no machine, refill clock or stats of its own.
"use strict";

(function () {
  const kCreditsKey = "zelvora.credits";  // an older page kept only the medals here
  const kMutedKey = "zelvora.muted";
  const kMachineKey = "machine";          // the store's record of the machine
  const kRefillKey = "refill";            // its refill clock, stamped with its tick
  const kStatsKey = "stats";              // the player's stats (a stats file's bytes)
  const kSaveEveryTicks = 25;             // and on every change of the medals
  const kMaxCheckTicks = 1000000;  // a few minutes: the check mode never runs on for hours

  const params = new URLSearchParams(window.location.search);
  const screen = document.getElementById("screen");
  const status = document.getElementById("status");
  const creditsOut = document.getElementById("credits");
  const notice = document.getElementById("notice");
  const soundHint = document.getElementById("sound-hint");
  const context2d = screen.getContext("2d");

  // What tests and curious players can look at.
  const page = { state: "loading", error: "", scale: 1, deviceScale: 1, crisp: true, ticks: 0,
                 credits: 0, about: false, paused: false, panel: false, muted: false,
                 audio: "not started", cuesDecoded: 0, cuesPlayed: 0, cuesCut: 0, lastCue: "",
                 store: "none", saves: 0, savedTick: -1, saveError: "", restored: null,
                 notice: "", coinKeys: 0 };
  window.zelvoraPage = page;

  let api = null;
  let image = null;

  function fail(message) {
    page.state = "error";
    page.error = message;
    status.textContent = "Zelvora cannot start: " + message;
    status.hidden = false;
    document.body.dataset.state = "error";
  }

  // ---- loading: the data file and the wasm module are checked before they run ----
  async function fetchNote() {
    try {
      const response = await fetch("zelvora-data.json", { cache: "no-cache" });
      if (!response.ok) throw new Error("HTTP " + response.status);
      return await response.json();
    } catch (e) {
      throw new Error("the data note zelvora-data.json could not be read (" + e.message + ").");
    }
  }

  // The bytes of `name`, which must have the size and SHA-256 the note gives.
  async function fetchChecked(name, what, expected) {
    const label = "the " + what + " " + name;
    if (!expected || typeof expected.size !== "number" || typeof expected.sha256 !== "string") {
      throw new Error("the data note zelvora-data.json gives no size and digest for " + name + ".");
    }
    let response;
    try {
      response = await fetch(name, { cache: "no-cache" });
    } catch (e) {
      throw new Error(label + " could not be loaded (" + e.message + ").");
    }
    if (!response.ok) {
      throw new Error(label + " could not be loaded (HTTP " + response.status + ").");
    }
    const bytes = await response.arrayBuffer();
    if (bytes.byteLength !== expected.size) {
      throw new Error(label + " is damaged: it has " + bytes.byteLength +
                      " bytes instead of " + expected.size + ".");
    }
    if (window.crypto && window.crypto.subtle) {
      const digest = new Uint8Array(await window.crypto.subtle.digest("SHA-256", bytes));
      const hex = Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
      if (hex !== expected.sha256.toLowerCase()) {
        throw new Error(label + " is damaged: its contents do not match.");
      }
    }
    return bytes;
  }

  async function fetchFiles() {
    const note = await fetchNote();
    const [data, wasm] = await Promise.all([
      fetchChecked("zelvora.data", "data file", note),
      fetchChecked("zelvora.wasm", "program file", note.wasm),
    ]);
    return { data, wasm };
  }

  // The module is made from the checked bytes of the wasm file, never
  // fetched again by the loader.
  function startModule({ data, wasm }) {
    return new Promise((resolve, reject) => {
      window.Module = {
        canvas: screen,
        getPreloadedPackage: () => data,
        instantiateWasm: (imports, receive) => {
          WebAssembly.instantiate(wasm, imports).then(
            (made) => receive(made.instance, made.module),
            (e) => reject(new Error("the program file zelvora.wasm could not be started (" +
                                    e.message + ").")));
          return {};
        },
        onRuntimeInitialized: resolve,
        onAbort: (what) => reject(new Error("the module stopped: " + what)),
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
        zelvoraPlayCue: playCue,
      };
      const script = document.createElement("script");
      script.src = "zelvora.js";
      script.onerror = () => reject(new Error("the module zelvora.js could not be loaded."));
      document.body.appendChild(script);
    });
  }

  function bindApi() {
    const M = window.Module;
    const f = (name, ret, args) => M.cwrap(name, ret, args);
    return {
      start: f("zelvoraStart", null, ["number"]),
      startClock: f("zelvoraStartClock", null, ["number"]),
      keyDown: f("zelvoraKeyDown", "number",
                 ["string", "string", "number", "number", "number", "number", "number", "number"]),
      button: f("zelvoraButton", null, ["string", "number"]),
      buttonUp: f("zelvoraButtonUp", null, []),
      pointer: f("zelvoraPointer", null, ["number", "number", "number", "number", "number"]),
      saveState: f("zelvoraSaveState", "number", []),
      savedBytes: f("zelvoraSavedBytes", "number", []),
      loadState: f("zelvoraLoadState", "string", ["number", "number"]),
      paused: f("zelvoraPaused", "number", []),
      panelOpen: f("zelvoraPanelOpen", "number", []),
      muted: f("zelvoraMuted", "number", []),
      setMuted: f("zelvoraSetMuted", null, ["number"]),
      coinKeys: f("zelvoraCoinKeys", "number", []),
      timers: f("zelvoraTimers", "number", ["number"]),
      timerWait: f("zelvoraTimerWait", "number", ["number"]),
      ticksDone: f("zelvoraTicksDone", "number", []),
      credits: f("zelvoraCredits", "number", []),
      traceLine: f("zelvoraTraceLine", "string", []),
      frameHash: f("zelvoraFrameHash", "string", []),
      screenPixels: f("zelvoraScreen", "number", []),
      screenWidth: f("zelvoraScreenWidth", "number", []),
      screenHeight: f("zelvoraScreenHeight", "number", []),
      aboutOpen: f("zelvoraAboutOpen", "number", []),
      statsOpen: f("zelvoraStatsOpen", "number", []),
      aboutButton: f("zelvoraAboutButton", "number", ["number", "number"]),
      replayState: f("zelvoraReplayState", "string", ["string"]),
      check: f("zelvoraCheck", "string", ["string", "number", "string"]),
      refillShow: f("zelvoraRefillShow", "number", []),
      refillText: f("zelvoraRefillText", "string", []),
      refillClockText: f("zelvoraRefillClockText", "string", []),
      restoreRefillClock: f("zelvoraRestoreRefillClock", "number", ["string"]),
      statsBytes: f("zelvoraStatsBytes", "number", []),
      statsSize: f("zelvoraStatsSize", "number", []),
      restoreStats: f("zelvoraRestoreStats", "string", ["number", "number"]),
    };
  }

  // ---- the screen, scaled by whole factors to fit the window ----
  function present() {
    const width = api.screenWidth();
    const height = api.screenHeight();
    if (image === null) image = context2d.createImageData(width, height);
    const at = api.screenPixels();
    image.data.set(window.Module.HEAPU8.subarray(at, at + width * height * 4));
    context2d.putImageData(image, 0, 0);
    page.ticks = api.ticksDone();
    page.credits = api.credits();
    page.about = api.aboutOpen() !== 0;
    page.paused = api.paused() !== 0;
    page.panel = api.panelOpen() !== 0;
    page.muted = api.muted() !== 0;
    page.coinKeys = api.coinKeys();
    page.stats = api.statsOpen() !== 0;
    // The About box's buttons in machine pixels [left, top, right, bottom).
    if (page.aboutButtons === undefined) {
      const edges = (part) => [0, 1, 2, 3].map((edge) => api.aboutButton(part, edge));
      page.aboutButtons = { ok: edges(1), close: edges(2) };
    }
    // The page's elements change only when what they show does: a tick that
    // changes nothing but the machine lays nothing out again.
    if (page.cabinet === undefined) setText(creditsOut, String(page.credits));
    const pauseButton = document.getElementById("pause-button");
    setAttribute(pauseButton, "aria-pressed", String(page.paused));
    setText(pauseButton, page.paused ? "Resume" : "Pause");
    const muteButton = document.getElementById("mute-button");
    setAttribute(muteButton, "aria-pressed", String(page.muted));
    setText(muteButton, page.muted ? "Sound off" : "Sound on");
    showSoundHint();
    showRefillNote();
  }

  function setText(element, text) {
    if (element.textContent !== text) element.textContent = text;
  }
  function setAttribute(element, name, value) {
    if (element.getAttribute(name) !== value) element.setAttribute(name, value);
  }
  function setHidden(element, hidden) {
    if (element.hidden !== hidden) element.hidden = hidden;
  }

  // ---- the refill note: out of medals, and the next medal's countdown ----
  // The module decides what shows (shell/common/refill_clock.h); the page
  // only puts it in its own element, beside the machine, never in its frame.
  // The page changes it only when its text does.
  function showRefillNote() {
    const note = document.getElementById("refill-note");
    if (note === null) return;
    const show = api.refillShow();  // 0 nothing, 1 a medal coming, 2 out of medals
    const lines = show === 0 ? [] : (show === 2 ? ["out of medals: "] : []).concat(api.refillText());
    const text = lines.join("");
    if (text === page.refill) return;
    page.refill = text;
    setHidden(note, show === 0);
    note.classList.toggle("out", show === 2);
    note.replaceChildren(...lines.map((line) => {
      const span = document.createElement("span");
      span.textContent = line;
      return span;
    }));
  }

  // The canvas holds the module's screen, at its size.
  function showScreenSize() {
    screen.width = api.screenWidth();
    screen.height = api.screenHeight();
  }

  // The machine fills its room across or down, whichever binds. A whole
  // factor of device pixels makes every machine pixel an even, crisp block;
  // it is taken when it fills at least kWholeFit of the room. Otherwise (a
  // phone, whose 2 of 2.8 would leave a third of the screen empty) the fit is
  // fractional and drawn nearest neighbour (image-rendering: pixelated), so
  // each pixel is a block of the next whole factor or the one below, never a
  // blur. The size is a whole number of device pixels.
  const kWholeFit = 0.85;
  function fitToWindow() {
    const room = document.getElementById("stage-room");
    const ratio = window.devicePixelRatio || 1;
    const roomX = room.clientWidth * ratio;
    const roomY = room.clientHeight * ratio;
    const fit = Math.max(0.25, Math.min(roomX / screen.width, roomY / screen.height));
    const whole = Math.floor(fit);
    const factor = whole >= 1 && whole >= kWholeFit * fit ? whole : fit;
    const deviceWidth = Math.floor(screen.width * factor);
    const deviceHeight = Math.floor(screen.height * factor);
    page.deviceScale = factor;
    page.crisp = factor === whole;
    page.scale = deviceWidth / screen.width / ratio;  // CSS pixels per machine pixel
    screen.style.width = deviceWidth / ratio + "px";
    screen.style.height = deviceHeight / ratio + "px";
  }

  // ---- sound: WebAudio, started by the first key or touch ----
  let audio = null;
  const decoded = new Map();  // cue name -> Promise of an AudioBuffer (or null)
  let playing = null;
  let cueSerial = 0;
  // A running audio context costs CPU even when silent: the page lets it rest
  // a while after the last cue ends, and wakes it for the next.
  const kAudioRestMs = 3000;
  let audioRested = false;
  let restTimer = 0;

  function restAudio() {
    if (!audio || playing !== null || audio.state !== "running") return;
    audioRested = true;
    audio.suspend().catch(() => {});
  }
  function restAudioSoon() {
    window.clearTimeout(restTimer);
    restTimer = window.setTimeout(restAudio, kAudioRestMs);
  }
  function wakeAudio() {
    window.clearTimeout(restTimer);
    if (!audioRested) return;
    audioRested = false;
    audio.resume().catch(() => {});
  }

  function startAudio() {
    if (audio !== null) return;
    try {
      const AudioContextType = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextType) throw new Error("no WebAudio");
      audio = new AudioContextType();
      page.audio = audio.state;
      audio.onstatechange = () => { page.audio = audioRested ? "resting" : audio.state; showSoundHint(); };
      audio.resume().then(() => { if (playing === null) restAudioSoon(); },
                          () => { page.audio = "blocked"; showSoundHint(); });
    } catch (e) {
      audio = false;  // sound stays off; the game goes on
      page.audio = "unavailable";
      return;
    }
    for (const name of window.Module.FS.readdir("/")) {
      if (name.endsWith(".wav")) decodeCue(name);
    }
  }

  function decodeCue(name) {
    if (!decoded.has(name)) {
      let bytes;
      try {
        bytes = window.Module.FS.readFile("/" + name);
      } catch (e) {
        decoded.set(name, Promise.resolve(null));
        return decoded.get(name);
      }
      const copy = bytes.slice().buffer;
      // The promise form: a wave the browser cannot decode stays silent
      // and leaves no rejection unhandled.
      decoded.set(name, audio.decodeAudioData(copy).then(
        (buffer) => { page.cuesDecoded++; return buffer; },
        () => { page.cuesFailed = (page.cuesFailed || 0) + 1; return null; }));
    }
    return decoded.get(name);
  }

  // A new cue cuts the one playing, even one still being decoded.
  function playCue(name) {
    if (!audio) return;
    const serial = ++cueSerial;
    if (playing !== null) {
      try { playing.stop(); } catch (e) { /* already ended */ }
      playing = null;
      page.cuesCut++;
    }
    wakeAudio();
    decodeCue(name).then((buffer) => {
      if (buffer === null || serial !== cueSerial) return;
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.destination);
      source.start();
      source.onended = () => {
        page.cuesEnded = (page.cuesEnded || 0) + 1;
        if (playing === source) playing = null;
        if (playing === null) restAudioSoon();
      };
      playing = source;
      page.cuesPlayed++;
      page.lastCue = name;
    });
  }

  // While sound could play but the browser holds it until a gesture.
  function showSoundHint() {
    const waiting = page.state === "running" && !page.muted && audio !== false &&
                    (audio === null || (audio.state !== "running" && !audioRested));
    setHidden(soundHint, !waiting);
  }

  function say(text) {
    page.notice = text;
    notice.textContent = text;
    notice.hidden = text === "";
  }

  // ---- the medals an older page kept in local storage (read once) ----
  function keptCredits() {
    try {
      const text = window.localStorage.getItem(kCreditsKey);
      if (text !== null && /^-?\d{1,10}$/.test(text)) {
        const value = Number(text);
        if (value >= 0 && value <= 2147483647) return value;
      }
    } catch (e) { /* no storage */ }
    return -1;
  }

  // ---- the machine kept in the browser's store ----
  let store = null;
  let writing = false;  // one put at a time; a save asked meanwhile follows it
  let writeAgain = false;
  let savedCredits = null;
  let savedAtTick = -1;

  function snapshotBytes() {
    const size = api.saveState();
    const at = api.savedBytes();
    return window.Module.HEAPU8.slice(at, at + size);
  }

  function statsBytes() {
    const at = api.statsBytes();
    return window.Module.HEAPU8.slice(at, at + api.statsSize());
  }

  // The machine, its refill clock and the stats go in one transaction, so a
  // tab closed mid-write keeps the three of one moment.
  function saveMachine() {
    if (store === null) return;
    if (writing) { writeAgain = true; return; }
    writing = true;
    const tick = api.ticksDone();
    savedCredits = api.credits();
    savedAtTick = tick;
    store.putAll({ [kMachineKey]: snapshotBytes(),
                   [kRefillKey]: new TextEncoder().encode(api.refillClockText()),
                   [kStatsKey]: statsBytes() }).then(() => {
      page.saves++;
      page.savedTick = tick;
      if (page.saveError !== "") say("");
      page.saveError = "";
      try { window.localStorage.removeItem(kCreditsKey); } catch (e) { /* no storage */ }
    }, (e) => {
      // The transaction was undone: the record before it is whole.
      page.saveError = (e && e.name) || "Error";
      say("The machine could not be saved (" + (e && e.name === "QuotaExceededError"
        ? "the browser's storage is full" : "the browser refused: " + ((e && e.message) || e)) +
          "); the last save is kept, and the page tries again.");
    }).finally(() => {
      writing = false;
      if (writeAgain) { writeAgain = false; saveMachine(); }
    });
  }

  // After anything that changed the medals, a pause, and every few seconds
  // of play.
  let savedPaused = false;
  function keepMachine() {
    const paused = api.paused() !== 0;
    if (api.credits() !== savedCredits || api.ticksDone() - savedAtTick >= kSaveEveryTicks ||
        paused !== savedPaused) {
      savedPaused = paused;
      saveMachine();
    }
  }

  // The record under `key`: { bytes } (null when there is none), or
  // { problem } when it cannot be read or is not the page's.
  async function readRecord(key) {
    try {
      return { bytes: await store.get(key), problem: "" };
    } catch (e) {
      return { bytes: null, problem: e instanceof window.zelvoraStore.ForeignRecord
        ? e.message : "it cannot be read (" + e.message + ")" };
    }
  }

  // Hands `bytes` to the module's `take(at, size)`, which returns its answer.
  function withBytes(bytes, take) {
    const at = window.Module._malloc(Math.max(1, bytes.length));
    window.Module.HEAPU8.set(bytes, at);
    try {
      return take(at, bytes.length);
    } finally {
      window.Module._free(at);
    }
  }

  // Moves a record the page cannot use out of its way; the sentence that
  // tells the player where it went.
  async function setAside(key) {
    let aside = "";
    try { aside = await store.setAside(key); } catch (e) { /* stays; replaced at the next save */ }
    return aside !== "" ? " The old record is kept aside as '" + aside + "'." : "";
  }

  // The machine the store keeps, or the set-up's; its refill clock; the
  // stats. A record the page cannot read is set aside under another key, and
  // the player told: a bad machine starts a new one, bad stats start afresh,
  // and neither takes the other with it.
  async function restoreMachine() {
    store = await window.zelvoraStore.open();
    page.store = store === null ? "unavailable" : "indexeddb";
    api.start(keptCredits());
    if (store === null) {
      say("This browser keeps no saved game here: the machine starts anew on every visit.");
      return;
    }
    const notes = [];
    const machine = await readRecord(kMachineKey);
    let problem = machine.problem;
    if (machine.bytes !== null) {
      const error = withBytes(machine.bytes, api.loadState);
      if (error === "") {
        page.restored = { ticks: api.ticksDone(), credits: api.credits(), trace: api.traceLine() };
        // The clock kept with this machine (a line stamped with another
        // tick's is not its clock: the clock starts anew).
        const clock = await readRecord(kRefillKey);
        page.restored.refill = clock.bytes !== null &&
          api.restoreRefillClock(new TextDecoder().decode(clock.bytes)) === 1;
      }
      problem = error;
    }
    if (problem !== "") {
      const aside = await setAside(kMachineKey);
      page.setAside = aside;
      notes.push("The saved machine could not be used (" + problem + "), so a new one starts." + aside);
    }
    const stats = await readRecord(kStatsKey);
    const statsProblem = stats.bytes !== null ? withBytes(stats.bytes, api.restoreStats) : stats.problem;
    if (statsProblem !== "") {
      notes.push("The kept stats could not be used (" + statsProblem + "), so they start afresh." +
                 await setAside(kStatsKey));
    }
    if (notes.length > 0) say(notes.join(" "));
  }

  // ---- the saved game as a file: the desktop program's machine.state ----
  function exportMachine() {
    const blob = new Blob([snapshotBytes()], { type: "application/octet-stream" });
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = "machine.state";
    document.body.appendChild(link);
    link.click();
    link.remove();
    window.setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  async function importMachine(file) {
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      say("The file " + file.name + " could not be read (" + e.message + ").");
      return;
    }
    const error = withBytes(bytes, api.loadState);
    if (error !== "") {
      say("The file " + file.name + " is not a saved machine this game can load (" + error +
          "); the machine plays on as it was.");
    } else {
      say("The machine of " + file.name + " goes on from tick " + api.ticksDone() + ".");
      saveMachine();
    }
    afterInput();
  }

  // ---- the module's timers (the tick, the About box's): it says when ----
  let timer = 0;
  function scheduleTimer() {
    window.clearTimeout(timer);
    const wait = api.timerWait(performance.now());
    if (wait >= 0) timer = window.setTimeout(onTimer, wait);
  }
  function onTimer() {
    if (api.timers(performance.now())) {
      keepMachine();
      present();
    }
    scheduleTimer();
  }

  // What an event changed is shown at once; it may have opened or closed
  // the About box, whose timer the next wake-up then follows.
  function afterInput() {
    keepMachine();
    present();
    scheduleTimer();
  }

  // ---- keys, buttons and clicks, as they come ----
  function onKeyDown(event) {
    startAudio();
    const taken = api.keyDown(event.key, event.code, event.shiftKey ? 1 : 0, event.ctrlKey ? 1 : 0,
                              event.altKey ? 1 : 0, event.metaKey ? 1 : 0, event.repeat ? 1 : 0,
                              performance.now());
    if (taken) event.preventDefault();
    afterInput();
  }

  function screenPoint(event) {
    const box = screen.getBoundingClientRect();
    return [Math.floor((event.clientX - box.left) / page.scale),
            Math.floor((event.clientY - box.top) / page.scale)];
  }
  function onPointer(event, down) {
    const [x, y] = screenPoint(event);
    if (down) startAudio();
    api.pointer(down ? 1 : 0, event.button === 0 ? 1 : 0, x, y, performance.now());
    afterInput();
  }

  function pressButton(id) {
    startAudio();
    api.button(id, performance.now());
    afterInput();
  }

  // The same key-down as the key on the button (P, M, H), so the buttons
  // and the keys cannot drift apart.
  function pressKey(key) {
    startAudio();
    api.keyDown(key, "Key" + key.toUpperCase(), 0, 0, 0, 0, 0, performance.now());
    afterInput();
  }

  function releaseButton(button) {
    button.classList.remove("held");
    api.buttonUp();
    scheduleTimer();
  }

  function bindButton(id) {
    const button = document.getElementById(id);
    // pointerdown answers mouse, pen and touch alike, at once; a drop button
    // held down repeats (the module's timer) until it is let go.
    button.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      if (event.button !== 0) return;
      button.classList.add("held");
      try { button.setPointerCapture(event.pointerId); } catch (e) { /* a synthetic pointer */ }
      pressButton(id);
    });
    for (const end of ["pointerup", "pointercancel", "lostpointercapture"]) {
      button.addEventListener(end, () => releaseButton(button));
    }
    button.addEventListener("contextmenu", (event) => event.preventDefault());
    // Keyboard activation of a focused button (Enter or Space) comes as a click.
    button.addEventListener("click", (event) => {
      if (event.detail === 0) pressButton(id);
    });
  }

  // The page at a shared cabinet: no store, and none of the commands that
  // belong to the page's own machine (pause, stats, its file).
  function joinCabinet(address) {
    api.start(-1);
    page.store = "none";
    for (const id of ["pause-button", "stats-button", "export-button", "import-button"]) {
      document.getElementById(id).hidden = true;
    }
    window.zelvoraCabinet.start({ address, watch: params.get("watch") === "1",
                                  keepTrace: params.get("trace") === "1", page, present,
                                  hud: document.getElementById("medals") });
  }

  async function live() {
    const cabinet = params.get("cabinet");
    if (cabinet !== null) joinCabinet(cabinet);
    else await restoreMachine();
    try { api.setMuted(window.localStorage.getItem(kMutedKey) === "1" ? 1 : 0); } catch (e) { /* no storage */ }
    document.body.dataset.state = "running";
    page.state = "running";
    page.startCredits = api.credits();
    showScreenSize();
    fitToWindow();
    present();
    window.addEventListener("resize", fitToWindow);
    // The room changes too when what lies above or below the machine does
    // (the refill note, a notice, the buttons wrapping).
    if (window.ResizeObserver) {
      new ResizeObserver(fitToWindow).observe(document.getElementById("stage-room"));
    }
    // A zoom or a move to another screen changes the device pixel ratio.
    const watchRatio = () => {
      window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`)
        .addEventListener("change", () => { fitToWindow(); watchRatio(); }, { once: true });
    };
    watchRatio();
    window.addEventListener("keydown", onKeyDown);
    window.addEventListener("touchstart", startAudio, { passive: true });
    window.addEventListener("pointerdown", startAudio);
    for (const id of ["drop-left", "drop-right", "about-button"]) bindButton(id);
    for (const button of document.querySelectorAll("[data-key]")) {
      button.addEventListener("click", () => {
        const wasMuted = api.muted();
        pressKey(button.dataset.key);
        if (api.muted() !== wasMuted) keepMuted();
      });
    }
    window.addEventListener("keydown", () => keepMuted());
    soundHint.addEventListener("click", () => { startAudio(); if (audio) audio.resume().catch(() => {}); });
    document.getElementById("export-button").addEventListener("click", exportMachine);
    const importFile = document.getElementById("import-file");
    document.getElementById("import-button").addEventListener("click", () => importFile.click());
    importFile.addEventListener("change", () => {
      if (importFile.files.length > 0) importMachine(importFile.files[0]);
      importFile.value = "";
    });
    screen.addEventListener("pointerdown", (event) => { event.preventDefault(); onPointer(event, true); });
    screen.addEventListener("pointerup", (event) => onPointer(event, false));
    screen.addEventListener("contextmenu", (event) => event.preventDefault());
    // A tab put away or closed saves where the machine stands.
    document.addEventListener("visibilitychange", () => { if (document.hidden) saveMachine(); });
    window.addEventListener("pagehide", saveMachine);
    saveMachine();
    api.startClock(performance.now());
    scheduleTimer();
  }

  // ---- the check mode ----
  async function check(file) {
    document.getElementById("check").hidden = false;
    const url = new URL(file, window.location.href);
    if (url.origin !== window.location.origin) throw new Error("the replay must come from this site.");
    const response = await fetch(url);
    if (!response.ok) throw new Error("the replay " + file + " could not be loaded (HTTP " + response.status + ").");
    window.Module.FS.writeFile("/check.replay", new Uint8Array(await response.arrayBuffer()));
    // A replay that names a snapshot plays from it: the snapshot comes from
    // beside the replay, on this site too.
    const stateName = api.replayState("/check.replay");
    let statePath = "";
    if (stateName !== "") {
      const stateUrl = new URL(stateName, url);
      if (stateUrl.origin !== window.location.origin) {
        throw new Error("the snapshot " + stateName + " that " + file + " starts from must come from this site.");
      }
      const stateResponse = await fetch(stateUrl);
      if (!stateResponse.ok) {
        throw new Error("the snapshot " + stateName + " that " + file + " starts from could not be loaded (HTTP " +
                        stateResponse.status + ").");
      }
      statePath = "/check.state";
      window.Module.FS.writeFile(statePath, new Uint8Array(await stateResponse.arrayBuffer()));
    }
    const ticksText = params.get("ticks");
    let ticks = -1;
    if (ticksText !== null) {
      if (!/^\d{1,9}$/.test(ticksText)) throw new Error("ticks must be a whole number, not '" + ticksText + "'.");
      ticks = Number(ticksText);
      if (ticks > kMaxCheckTicks) throw new Error("ticks must be at most " + kMaxCheckTicks + ".");
    }
    const started = performance.now();
    const error = api.check("/check.replay", ticks, statePath);
    page.checkMs = performance.now() - started;
    if (error !== "") {
      throw new Error(error.split("/check.replay").join(file).split("/check.state").join(stateName));
    }
    document.getElementById("trace").value = api.traceLine();
    document.getElementById("frame-hash").value = api.frameHash();
    showScreenSize();
    fitToWindow();
    present();
    page.state = "checked";
    document.body.dataset.state = "checked";
  }

  function keepMuted() {
    try { window.localStorage.setItem(kMutedKey, api.muted() ? "1" : "0"); } catch (e) { /* not kept */ }
  }

  // The service worker keeps the site for offline play (not in the check mode).
  function keepSiteOffline() {
    if (!("serviceWorker" in navigator) || params.get("replay") !== null) return;
    navigator.serviceWorker.register("sw.js").then(
      () => { page.offline = "registered"; },
      (e) => { page.offline = "unavailable: " + e.message; });
  }

  async function main() {
    keepSiteOffline();
    try {
      const files = await fetchFiles();
      await startModule(files);
      api = bindApi();
      const replay = params.get("replay");
      if (replay !== null) {
        await check(replay);
      } else {
        await live();
      }
    } catch (e) {
      fail(e.message);
    }
  }
  main();
})();
