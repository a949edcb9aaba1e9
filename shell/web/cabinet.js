// The page at a shared cabinet (index.html?cabinet=ws://HOST:PORT/CODE, with
// &watch=1 to watch): the WebSocket and the words above the machine. The
// module's cabinet session (shell/web/cabinet_exports.cpp) decides
// everything else: this script opens the socket, sends the join, hands every
// message in and the session's messages out each frame, and runs the ticks
// the session says are due. The player's token is kept in local storage, one
// per server (host and port), and sent with the next join.
"use strict";

(function () {
  const kTokenKey = "zelvora.cabinet.token.";  // + the server's host:port
  const kUnknownToken = 3;                    // the refusal of a token the server has no player for

  // The address's parts: the socket's URL, the cabinet's code (its last path
  // segment) and the server, or { error }.
  function parseAddress(text) {
    let url;
    try {
      url = new URL(text);
    } catch (e) {
      return { error: "'" + text + "' is not a cabinet address (ws://HOST:PORT/CODE)." };
    }
    if (url.protocol !== "ws:" && url.protocol !== "wss:") {
      return { error: "a cabinet address starts with ws:// or wss://, not " + url.protocol + "//." };
    }
    const code = decodeURIComponent(url.pathname.split("/").pop() || "");
    if (!/^[A-Za-z0-9_-]{1,64}$/.test(code)) {
      return { error: "the cabinet address " + text + " names no cabinet code." };
    }
    url.hash = "";
    return { socket: url.href, code, server: url.host };
  }

  function readToken(server) {
    try {
      const token = window.localStorage.getItem(kTokenKey + server);
      return token !== null && /^[0-9a-f]{64}$/.test(token) ? token : "";
    } catch (e) {
      return "";
    }
  }
  function keepToken(server, token) {
    try {
      if (token === "") window.localStorage.removeItem(kTokenKey + server);
      else window.localStorage.setItem(kTokenKey + server, token);
    } catch (e) { /* not kept: the next visit is a new player */ }
  }

  // `page` is what the page shows to tests (window.zelvoraPage); `present`
  // shows the module's screen; `hud` the medals line's element.
  function start({ address, watch, keepTrace, page, present, hud }) {
    const M = window.Module;
    const f = (name, ret, args) => M.cwrap(name, ret, args);
    const api = {
      join: f("zelvoraCabinetJoin", "number", ["number", "string", "string", "number"]),
      bytes: f("zelvoraCabinetBytes", "number", []),
      receive: f("zelvoraCabinetReceive", null, ["number", "number"]),
      run: f("zelvoraCabinetRun", "number", ["number"]),
      leave: f("zelvoraCabinetLeave", null, []),
      takeOutgoing: f("zelvoraCabinetTakeOutgoing", "number", []),
      state: f("zelvoraCabinetState", "number", []),
      refusal: f("zelvoraCabinetRefusal", "number", []),
      endText: f("zelvoraCabinetEndText", "string", []),
      station: f("zelvoraCabinetStation", "number", []),
      medals: f("zelvoraCabinetMedals", "number", []),
      tick: f("zelvoraCabinetTick", "number", []),
      resyncs: f("zelvoraCabinetResyncs", "number", []),
      newToken: f("zelvoraCabinetNewToken", "string", []),
      keysSent: f("zelvoraCabinetKeysSent", "number", ["number"]),
      takeTrace: f("zelvoraCabinetTakeTrace", "string", []),
    };
    const where = parseAddress(address);
    const info = { address, watch, state: "connecting", station: -1, medals: 0, tick: -1,
                   player: "", endText: "", resyncs: 0, joins: 0, trace: keepTrace ? [] : null };
    page.cabinet = info;

    // Over the machine when the page is not (or no longer) at the cabinet:
    // why, and a button to join again.
    const endBox = document.createElement("div");
    endBox.id = "cabinet-end";
    endBox.hidden = true;
    const endNote = document.createElement("p");
    endNote.id = "cabinet-end-text";
    endNote.setAttribute("role", "alert");
    const again = document.createElement("button");
    again.id = "join-again";
    again.type = "button";
    again.className = "tool";
    again.textContent = "Join again";
    endBox.append(endNote, again);
    document.getElementById("stage").append(endBox);
    const leaveButton = document.getElementById("leave-button");

    let socket = null;
    let frame = 0;

    function setText(element, text) {
      if (element.textContent !== text) element.textContent = text;
    }

    // Above the machine: this station and its medals, or what the page is doing.
    function showHud() {
      const text = info.state === "connecting" ? "Connecting\u2026"
        : info.state === "ended" ? "Not at the cabinet"
        : info.station >= 0 ? "Station " + (info.station + 1) + " \u00b7 " + info.medals +
                              (info.medals === 1 ? " medal" : " medals")
        : watch ? "Watching" : info.tick < 0 ? "Connecting\u2026" : "Watching";
      setText(hud, text);
      document.body.dataset.cabinet = info.state;
    }

    function takeTrace() {
      if (info.trace === null) return;
      const text = api.takeTrace();
      if (text !== "") info.trace.push(...text.split("\n").filter((line) => line !== ""));
    }

    function update() {
      info.station = api.station();
      info.medals = api.medals();
      info.tick = api.tick();
      info.resyncs = api.resyncs();
      info.keysSent = { left: api.keysSent(0), right: api.keysSent(1) };
      takeTrace();
      showHud();
      leaveButton.hidden = info.state !== "playing" || info.station < 0;
    }

    // The session's messages, in order, while the socket is open.
    function flush() {
      const size = api.takeOutgoing();
      if (socket === null || socket.readyState !== WebSocket.OPEN || size === 0) return;
      const at = api.bytes();
      const all = M.HEAPU8.slice(at, at + size);
      for (let i = 0; i + 4 <= all.length;) {
        const n = all[i] | (all[i + 1] << 8) | (all[i + 2] << 16) | (all[i + 3] << 24);
        socket.send(all.subarray(i + 4, i + 4 + n));
        i += 4 + n;
      }
    }

    function step() {
      if (api.run(performance.now()) > 0) present();
      flush();
      update();
    }
    function onFrame() {
      frame = window.requestAnimationFrame(onFrame);
      step();
    }
    // A hidden tab gets no frames: a slow timer keeps the cabinet in step
    // (the session runs all it holds but one) until the frames come back.
    window.setInterval(() => {
      if (document.hidden && info.state === "playing") step();
    }, 500);

    // The socket closed, or the session ended: the end text and "Join again".
    function end(text) {
      if (info.state === "ended") return;
      if (api.refusal() === kUnknownToken) keepToken(where.server, "");  // a new player next time
      info.state = "ended";
      info.endText = text;
      window.cancelAnimationFrame(frame);
      if (socket !== null) {
        const closing = socket;
        socket = null;
        closing.onclose = closing.onerror = closing.onmessage = null;
        try { closing.close(); } catch (e) { /* already closed */ }
      }
      endNote.textContent = text;
      endBox.hidden = false;
      update();
    }

    function receive(data) {
      const bytes = new Uint8Array(data);
      const at = M._malloc(Math.max(1, bytes.length));
      M.HEAPU8.set(bytes, at);
      try {
        api.receive(at, bytes.length);
      } finally {
        M._free(at);
      }
      const token = api.newToken();
      if (token !== "") keepToken(where.server, token);
      if (api.state() === 1 && info.state === "connecting") {
        info.state = "playing";
        showHud();
      }
      if (api.state() === 2) endSession();
    }

    // The session ended: a refusal is the server's word, anything else the
    // session's reason for giving up.
    function endSession() {
      const text = api.endText();
      end(api.refusal() !== 0 ? "The server turned the page away: " + text + "."
                              : "The page left the cabinet: " + text + ".");
    }

    function join() {
      info.state = "connecting";
      info.endText = "";
      info.joins++;
      endBox.hidden = true;
      const size = api.join(watch ? 1 : 0, watch ? "" : readToken(where.server), where.code,
                            keepTrace ? 1 : 0);
      const at = api.bytes();
      const joinMessage = M.HEAPU8.slice(at, at + size);
      update();
      try {
        socket = new WebSocket(where.socket);
      } catch (e) {
        end("The cabinet " + address + " cannot be reached (" + e.message + ").");
        return;
      }
      socket.binaryType = "arraybuffer";
      socket.onopen = () => socket.send(joinMessage);
      socket.onmessage = (event) => {
        if (event.data instanceof ArrayBuffer) receive(event.data);
      };
      socket.onclose = (event) => {
        // A refusal comes before the close: its text says more than the close.
        if (api.state() === 2) return endSession();
        end(info.state === "connecting" ? "The cabinet " + address + " cannot be reached."
          : "The connection to the cabinet closed" + (event.reason ? " (" + event.reason + ")." : "."));
      };
      frame = window.requestAnimationFrame(onFrame);
    }

    if (where.error) {
      info.state = "ended";
      info.endText = "Zelvora cannot join: " + where.error;
      endNote.textContent = info.endText;
      endBox.hidden = false;
      again.hidden = true;  // the same address would fail again
      showHud();
      return;
    }
    again.addEventListener("click", join);
    leaveButton.addEventListener("click", () => {
      api.leave();
      flush();
    });
    join();
  }

  window.zelvoraCabinet = { start, parseAddress };
})();
