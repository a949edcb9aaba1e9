// The page's store: named byte records kept in the browser's IndexedDB, for
// the saved machine and whatever else the page keeps beside it. Each record
// is written by one put in one transaction, which IndexedDB commits whole or
// not at all: a tab closed mid-write, a full disk or a blocked quota leaves
// the record as it was before.
//   const store = await zelvoraStore.open();   // null: the browser keeps nothing
//   await store.get(key)          -> Uint8Array, or null when there is none
//   await store.put(key, bytes)   rejects with the browser's error; the old record stays
//   await store.putAll({ key: bytes, ... })   every record in one transaction:
//                                 all of them new, or (on any error) all as they were
//   await store.setAside(key)     -> the key the record now lives under
"use strict";

window.zelvoraStore = (function () {
  const kDatabase = "zelvora";
  const kRecords = "records";

  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }

  function done(transaction) {
    return new Promise((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onabort = () => reject(transaction.error || new Error("the write was cut off"));
      transaction.onerror = () => reject(transaction.error);
    });
  }

  // A record is { bytes: Uint8Array, savedAt: ms since 1970 }. Anything else
  // under a key (another program's, an older page's) is foreign: get throws
  // a ForeignRecord and the caller sets it aside.
  class ForeignRecord extends Error {}

  function wrap(db) {
    return {
      async get(key) {
        const t = db.transaction(kRecords, "readonly");
        const record = await request(t.objectStore(kRecords).get(key));
        if (record === undefined) return null;
        if (record === null || typeof record !== "object" || !(record.bytes instanceof Uint8Array)) {
          throw new ForeignRecord("it is not a record of bytes");
        }
        return record.bytes;
      },
      async put(key, bytes) {
        await this.putAll({ [key]: bytes });
      },
      async putAll(records) {
        const t = db.transaction(kRecords, "readwrite");
        const finished = done(t);
        const savedAt = Date.now();
        try {
          for (const [key, bytes] of Object.entries(records)) {
            t.objectStore(kRecords).put({ bytes: new Uint8Array(bytes), savedAt }, key);
          }
        } catch (e) {
          // A put refused at once (a full quota, a record it cannot store):
          // the puts before it are undone with it.
          finished.catch(() => {});
          try { t.abort(); } catch (ignored) { /* already finished */ }
          throw e;
        }
        await finished;
      },
      // Moves the record under `key` to "<key>.set-aside-<time>" in one
      // transaction: kept for a curious player, out of the page's way.
      async setAside(key) {
        const aside = key + ".set-aside-" + new Date().toISOString();
        const t = db.transaction(kRecords, "readwrite");
        const finished = done(t);
        const records = t.objectStore(kRecords);
        const read = records.get(key);
        read.onsuccess = () => {
          records.put(read.result, aside);
          records.delete(key);
        };
        await finished;
        return aside;
      },
      async keys() {
        const t = db.transaction(kRecords, "readonly");
        return (await request(t.objectStore(kRecords).getAllKeys())).map(String);
      },
    };
  }

  async function open() {
    if (!window.indexedDB) return null;
    try {
      const r = window.indexedDB.open(kDatabase, 1);
      r.onupgradeneeded = () => r.result.createObjectStore(kRecords);
      return wrap(await request(r));
    } catch (e) {
      return null;  // storage blocked (a private window, a policy): nothing is kept
    }
  }

  return { open, ForeignRecord };
})();
