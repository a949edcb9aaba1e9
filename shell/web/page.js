// The Zelvora page: loads the wasm module and its data file, hands the
// module the browser's keys, buttons, clicks and timer wake-ups (the module
// decides what they do and when its timers are due), shows its screen, plays
// cues through WebAudio and keeps the medals in local storage.
// With ?replay=FILE&ticks=N it is the check mode: it plays the replay file
// (from the snapshot its '# state:' line names, if any) as fast as it can
// and shows the last trace line and frame hash.
"use strict";

(function () {
  const kCreditsKey = "zelvora.credits";
  const kMaxCheckTicks = 1000000;  // a few minutes: the check mode never runs on for hours

  const params = new URLSearchParams(window.location.search);
  const screen = document.getElementById("screen");
  const status = document.getElementById("status");
  const creditsOut = document.getElementById("credits");
  const ticksOut = document.getElementById("ticks");
  const context2d = screen.getContext("2d");

  // What tests and curious players can look at.
  const page = { state: "loading", error: "", scale: 1, deviceScale: 1, ticks: 0, credits: 0,
                 about: false, audio: "not started", cuesDecoded: 0, cuesPlayed: 0, cuesCut: 0, lastCue: "" };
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
      pointer: f("zelvoraPointer", null, ["number", "number", "number", "number"]),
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
      aboutButton: f("zelvoraAboutButton", "number", ["number", "number"]),
      replayState: f("zelvoraReplayState", "string", ["string"]),
      check: f("zelvoraCheck", "string", ["string", "number", "string"]),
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
    // The About box's buttons in machine pixels [left, top, right, bottom).
    if (page.aboutButtons === undefined) {
      const edges = (part) => [0, 1, 2, 3].map((edge) => api.aboutButton(part, edge));
      page.aboutButtons = { ok: edges(1), close: edges(2) };
    }
    ticksOut.value = String(page.ticks);
    creditsOut.value = String(page.credits);
  }

  // The canvas holds the module's screen, at its size.
  function showScreenSize() {
    screen.width = api.screenWidth();
    screen.height = api.screenHeight();
  }

  // Whole factors of device pixels, so every machine pixel is a crisp block
  // of screen pixels; on a phone that can mean fewer CSS pixels than 384.
  function fitToWindow() {
    const controls = document.getElementById("controls").offsetHeight;
    const readout = document.getElementById("readout").offsetHeight;
    const ratio = window.devicePixelRatio || 1;
    const roomX = (window.innerWidth - 16) * ratio;
    const roomY = (window.innerHeight - controls - readout - 32) * ratio;
    const factor = Math.max(1, Math.floor(Math.min(roomX / screen.width, roomY / screen.height)));
    page.deviceScale = factor;
    page.scale = factor / ratio;  // CSS pixels per machine pixel
    screen.style.width = (screen.width * factor) / ratio + "px";
    screen.style.height = (screen.height * factor) / ratio + "px";
  }

  // ---- sound: WebAudio, started by the first key or touch ----
  let audio = null;
  const decoded = new Map();  // cue name -> Promise of an AudioBuffer (or null)
  let playing = null;
  let cueSerial = 0;

  function startAudio() {
    if (audio !== null) return;
    try {
      const AudioContextType = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextType) throw new Error("no WebAudio");
      audio = new AudioContextType();
      page.audio = audio.state;
      audio.onstatechange = () => { page.audio = audio.state; };
      audio.resume().catch(() => { page.audio = "blocked"; });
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
      decoded.set(name, new Promise((resolve) => {
        audio.decodeAudioData(copy, (buffer) => { page.cuesDecoded++; resolve(buffer); },
                              () => resolve(null));
      }));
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
    decodeCue(name).then((buffer) => {
      if (buffer === null || serial !== cueSerial) return;
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.destination);
      source.start();
      source.onended = () => { if (playing === source) playing = null; };
      playing = source;
      page.cuesPlayed++;
      page.lastCue = name;
    });
  }

  // ---- medals kept in local storage (storage may be blocked: then not kept) ----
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

  let savedCredits = null;
  function keepCredits() {
    const credits = api.credits();
    if (credits === savedCredits) return;
    savedCredits = credits;
    try { window.localStorage.setItem(kCreditsKey, String(credits)); } catch (e) { /* not kept */ }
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
      keepCredits();
      present();
    }
    scheduleTimer();
  }

  // What an event changed is shown at once; it may have opened or closed
  // the About box, whose timer the next wake-up then follows.
  function afterInput() {
    keepCredits();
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
    api.pointer(down ? 1 : 0, event.button === 0 ? 1 : 0, x, y);
    afterInput();
  }

  function pressButton(id) {
    startAudio();
    api.button(id, performance.now());
    afterInput();
  }

  function bindButton(id) {
    const button = document.getElementById(id);
    // pointerdown answers mouse, pen and touch alike, at once.
    button.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      pressButton(id);
    });
    // Keyboard activation of a focused button (Enter or Space) comes as a click.
    button.addEventListener("click", (event) => {
      if (event.detail === 0) pressButton(id);
    });
  }

  function live() {
    document.body.dataset.state = "running";
    page.state = "running";
    api.start(keptCredits());
    page.startCredits = api.credits();
    showScreenSize();
    fitToWindow();
    present();
    window.addEventListener("resize", fitToWindow);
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
    screen.addEventListener("pointerdown", (event) => onPointer(event, true));
    screen.addEventListener("pointerup", (event) => onPointer(event, false));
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

  async function main() {
    try {
      const files = await fetchFiles();
      await startModule(files);
      api = bindApi();
      const replay = params.get("replay");
      if (replay !== null) {
        await check(replay);
      } else {
        live();
      }
    } catch (e) {
      fail(e.message);
    }
  }
  main();
})();
