// Notes kept in the browser's local storage, which the runtime keeps in the
// application's own data folder between starts.
const KEY = 'kestrune-notes';
const $ = (id) => document.getElementById(id);

function load() {
  try { return JSON.parse(localStorage.getItem(KEY)) || []; } catch { return []; }
}
function save(notes) { localStorage.setItem(KEY, JSON.stringify(notes)); }

let notes = load();
if (notes.length === 0) {
  notes = [{ id: Date.now(), title: 'Welcome', pinned: true,
             body: 'This page, its style sheet, script and logo are served straight from the ' +
                   'archive inside the executable.' }];
  save(notes);
}

function render() {
  const filter = $('filter').value.trim().toLowerCase();
  const list = $('notes');
  list.replaceChildren();
  const shown = notes
    .filter((n) => !filter || (n.title + ' ' + n.body).toLowerCase().includes(filter))
    .sort((a, b) => (b.pinned - a.pinned) || (b.id - a.id));
  for (const note of shown) {
    const item = document.createElement('li');
    item.className = note.pinned ? 'pinned' : '';
    const title = document.createElement('h3');
    title.textContent = note.title;
    const body = document.createElement('p');
    body.textContent = note.body;
    const remove = document.createElement('button');
    remove.className = 'remove';
    remove.title = 'Delete';
    remove.textContent = '✕';
    remove.addEventListener('click', () => {
      notes = notes.filter((n) => n.id !== note.id);
      save(notes);
      render();
    });
    item.append(title, body, remove);
    list.append(item);
  }
  $('count').textContent = String(notes.length);
  $('empty').hidden = notes.length > 0;
  document.title = `Kestrune Notes (${notes.length})`;
}

$('note-form').addEventListener('submit', (event) => {
  event.preventDefault();
  notes.push({ id: Date.now(), title: $('note-title').value.trim(), body: $('note-body').value,
               pinned: $('note-pin').checked });
  save(notes);
  event.target.reset();
  render();
});
$('filter').addEventListener('input', render);

function facts() {
  const rows = [
    ['Page', location.href],
    ['Engine', navigator.userAgent.match(/AppleWebKit\/[\d.]+/)?.[0] ?? navigator.userAgent],
    ['Window', `${window.innerWidth} × ${window.innerHeight}`],
    ['Native bridge', typeof window.kru === 'object' ? 'window.kru is available' : 'not available'],
    ['Language', navigator.language],
  ];
  if (typeof window.kru === 'object') {
    kru.folders.getUserDocumentsDir().then((dir) => {
      const dt = document.createElement('dt');
      dt.textContent = 'Documents';
      const dd = document.createElement('dd');
      dd.textContent = dir;
      $('facts').append(dt, dd);
    }, () => {});
  }
  const list = $('facts');
  list.replaceChildren();
  for (const [name, value] of rows) {
    const dt = document.createElement('dt');
    dt.textContent = name;
    const dd = document.createElement('dd');
    dd.textContent = value;
    list.append(dt, dd);
  }
}

// Export through the system's save dialog, starting in the documents folder. The files
// exported there before are listed below the button.
const EXPORT_MASK = 'Kestrune Notes*.txt';

function exportText() {
  return notes
    .map((n) => `${n.pinned ? '* ' : ''}${n.title}\n${n.body}`)
    .join('\n\n');
}

async function listExports() {
  if (typeof window.kru !== 'object') return;
  const list = $('exports');
  list.replaceChildren();
  try {
    const documents = await kru.folders.getUserDocumentsDir();
    const files = await kru.folders.listFiles({ dirPath: documents, fileMask: EXPORT_MASK,
                                                allDirs: false });
    for (const file of files) {
      const item = document.createElement('li');
      item.textContent = file.slice(documents.length);
      list.append(item);
    }
  } catch (error) {
    $('export-status').textContent = String(error);
  }
}

$('export').addEventListener('click', async () => {
  const status = $('export-status');
  try {
    const documents = await kru.folders.getUserDocumentsDir();
    const file = await kru.dialogs.saveFile({
      title: 'Export notes', fileName: `${documents}Kestrune Notes.txt`,
      fileTypes: 'Text files|*.txt;All files|*.*', overwritePrompt: true });
    if (file === '') return;
    await kru.files.writeTextFile({ filePath: file, contents: exportText() });
    status.textContent = `Saved ${file}`;
    listExports();
  } catch (error) {
    status.textContent = `Not saved: ${error}`;
  }
});

function tick() { $('clock').textContent = new Date().toLocaleTimeString(); }

window.addEventListener('resize', facts);
setInterval(tick, 1000);
tick();
facts();
render();
listExports();

// A menu bar and a tray icon. Minimizing while the icon shows hides the window; a click on
// the icon brings it back.
if (typeof window.kru === 'object') {
  const logo = 'app/img/logo.svg';
  let zoom = 1;
  const zoomBy = (factor) => {
    zoom = factor === 0 ? 1 : Math.min(3, Math.max(0.5, zoom * factor));
    kru.window.setZoom({ factor: zoom });
  };
  const actions = {
    1: () => $('note-title').focus(),
    2: () => kru.window.setState({ state: 'minimized' }),
    3: () => kru.app.close(),
    4: () => zoomBy(1.1),
    5: () => zoomBy(1 / 1.1),
    6: () => zoomBy(0),
    7: () => alert('Kestrune Notes: a web page packed into one executable.'),
    11: () => kru.window.setState({ state: 'normal' }),
    12: () => { kru.window.setState({ state: 'normal' }); $('note-title').focus(); },
    13: () => kru.app.close(),
  };
  kru.events.onMainMenuItemClick = (id) => actions[id]?.();
  kru.events.onTrayMenuItemClick = (id) => actions[id]?.();
  kru.events.onTrayIconClick = () => kru.window.setState({ state: 'normal' });

  kru.mainMenu.setItems({ items: JSON.stringify([
    { id: 100, caption: '&Notes', items: [
      { id: 1, caption: '&New note', image: logo },
      { id: 0, caption: '-' },
      { id: 2, caption: '&Hide to tray' },
      { id: 3, caption: 'E&xit' },
    ] },
    { id: 200, caption: '&View', items: [
      { id: 4, caption: 'Zoom &in' },
      { id: 5, caption: 'Zoom &out' },
      { id: 6, caption: '&Reset zoom' },
    ] },
    { id: 300, caption: '&Help', items: [{ id: 7, caption: '&About' }] },
  ]) }).catch(() => {});
  kru.trayMenu.setItems({ items: JSON.stringify([
    { id: 11, caption: '&Show window' },
    { id: 12, caption: '&New note', image: logo },
    { id: 0, caption: '-' },
    { id: 13, caption: 'E&xit' },
  ]) }).then(() => kru.trayMenu.showIcon()).catch(() => {});
}
