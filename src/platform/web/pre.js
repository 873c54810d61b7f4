// Runs inside the engine's module before main: the save folder lives in the
// page's IndexedDB. It is read into the in-memory file system before the game
// starts (main waits for it), and written back after every whole file the
// engine writes and whenever the page is hidden, so a reload or a closed tab
// keeps the player's profiles, settings and progress. Saves belong to the
// page's scheme, host and port.
//
// Writing back to IndexedDB takes a moment, and a page that is going away
// may not get it: the files written since the last write-back that finished
// are then kept in the page's local storage, which is written at once, and
// put into the save folder at the next start.

var varnokSaveRoot = '/saves';
var varnokJournalKey = 'varnok-saves-journal:' + location.pathname;

// Files written since the last finished write-back (name -> true): those
// still waiting, and those of the write-back that is running.
var varnokUnsaved = {};
var varnokSending = {};

function varnokReadJournal() {
  var text = null;
  try {
    text = localStorage.getItem(varnokJournalKey);
  } catch (e) {
    return;  // no local storage (a sandboxed page): nothing was kept there either
  }
  if (!text) return;
  try {
    var files = JSON.parse(text);
    Object.keys(files).forEach(function (name) {
      if (name.indexOf(varnokSaveRoot + '/') !== 0 || name.indexOf('/../') !== -1) return;
      FS.mkdirTree(name.substring(0, name.lastIndexOf('/')));
      var bytes = atob(files[name]);
      var data = new Uint8Array(bytes.length);
      for (var i = 0; i < bytes.length; ++i) data[i] = bytes.charCodeAt(i);
      FS.writeFile(name, data);
      varnokUnsaved[name] = true;
    });
  } catch (e) {
    console.error('Error: the saves kept when the page was last left could not be read: ' + e);
  }
  localStorage.removeItem(varnokJournalKey);
}

function varnokWriteJournal() {
  var files = {};
  Object.keys(varnokUnsaved).concat(Object.keys(varnokSending)).forEach(function (name) {
    try {
      var data = FS.readFile(name);
      var bytes = '';
      for (var i = 0; i < data.length; i += 8192) bytes += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
      files[name] = btoa(bytes);
    } catch (e) {
      // removed since: nothing to keep
    }
  });
  if (!Object.keys(files).length) return;
  try {
    localStorage.setItem(varnokJournalKey, JSON.stringify(files));
  } catch (e) {
    console.error('Error: the game could not be saved in the browser\'s storage: ' + e);
  }
}

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir(varnokSaveRoot);
  FS.mount(IDBFS, {}, varnokSaveRoot);
  ENV['XDG_DATA_HOME'] = varnokSaveRoot;
  addRunDependency('varnok-saves');
  FS.syncfs(true, function (error) {
    if (error) console.error('Error: the saved games could not be read from the browser\'s storage: ' + error);
    varnokReadJournal();
    if (Object.keys(varnokUnsaved).length) Module['varnokSyncSaves']();
    removeRunDependency('varnok-saves');
  });
});

// One write-back at a time: files written while one runs go with the next,
// which starts right after it.
var varnokSync = { running: false, again: false };
Module['varnokSyncSaves'] = function (name) {
  if (name) varnokUnsaved[name] = true;
  if (varnokSync.running) {
    varnokSync.again = true;
    return;
  }
  varnokSync.running = true;
  varnokSending = varnokUnsaved;
  varnokUnsaved = {};
  FS.syncfs(false, function (error) {
    varnokSync.running = false;
    if (error) {
      console.error('Error: the game could not be saved in the browser\'s storage: ' + error);
      Object.keys(varnokSending).forEach(function (n) { varnokUnsaved[n] = true; });
    }
    varnokSending = {};
    if (varnokSync.again) {
      varnokSync.again = false;
      Module['varnokSyncSaves']();
    }
  });
};

if (typeof window !== 'undefined') {
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden' && runtimeInitialized) Module['varnokSyncSaves']();
  });
  // Leaving the page (closing the tab, reloading, going elsewhere) is how a
  // player closes the game: it ends as a closed window ends it, which saves
  // the level's progress and the settings.
  window.addEventListener('pagehide', function () {
    if (!runtimeInitialized) return;
    if (Module['varnokLoop']) Module['_varnok_page_closing'](Module['varnokLoop']);
    Module['varnokSyncSaves']();
    varnokWriteJournal();
  });
}
