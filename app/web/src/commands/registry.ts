// The window's named commands, built afresh from its state on every render. The palette, the menu bar
// and the keyboard all run commands from here, so a command is enabled, titled and run the same way
// whichever way it is asked for.

import { t } from '../i18n';
import { TOOLS } from '../annotate/editor/style';
import { canRecord, RECORD_KEY, shortcutGlyphs } from '../capture/capabilities';
import { ON_MAC } from './shortcutText';
import { tKey } from '../i18n/tKey';

export type CommandGroup =
  | 'Tools' | 'File' | 'Edit' | 'View' | 'Image' | 'Arrange' | 'Panels' | 'Window' | 'Share' | 'Capture' | 'Help' | 'Recent';

export interface Command {
  id: string;
  // English, translated when shown, unless `composed` says it was put together from translated pieces.
  title: string;
  composed: boolean;
  group: CommandGroup;
  keywords: readonly string[];
  // In the glyphs of the Mac menus; converted for the system when shown.
  shortcut: string | null;
  // Why the command cannot run now; a disabled command stays listed.
  disabled: string | null;
  run: () => void;
}

export type CaptureMode = 'region' | 'window' | 'screen';
export type RecordMode = 'recordRegion' | 'recordWindow' | 'recordScreen';

export interface ImageCommandInfo {
  id: string;
  label: string;
  shortcut: string | null;
  keywords: readonly string[];
  // The shell's reason for refusing it now (media, a running edit, no picture, the edit tools' own).
  reason: string | null;
}

export interface UnsavedSession {
  id: string;
  items: readonly { name: string; source: string | null }[];
}

// What the window shows and can do, as far as the commands care.
export interface CommandState {
  picture: boolean;
  // The grid or the comparison covers the stage.
  covered: boolean;
  pdfPage: boolean;
  pdfTextSelected: boolean;
  findMatches: boolean;
  // Selected annotations, and annotations that are not link notes.
  selected: number;
  annotations: number;
  canUndo: boolean;
  canRedo: boolean;
  listing: boolean;
  wheel: 'auto' | 'zoom' | 'pan';
  theme: 'system' | 'light' | 'dark';
  captureModes: readonly CaptureMode[];
  recordModes: readonly CaptureMode[];
  shortcuts: Partial<Record<CaptureMode | RecordMode, string>>;
  advanced: boolean;
  sizedWindows: boolean;
  // More than one screen, or the system offers its own picker: recording a screen asks which.
  screenChoice: boolean;
  imageCommands: readonly ImageCommandInfo[];
  feedback: boolean;
  updates: boolean;
  diagnostics: boolean;
  log: boolean;
  lastOpened: string | null;
  sessions: readonly UnsavedSession[];
  restoring: boolean;
  dirty: boolean;
  // Recent files that still exist and are not PDF page pictures, newest first.
  recent: readonly string[];
}

// Runs a command by id; the window knows what each id does.
export type Perform = (id: string) => void;

export const COVERED = 'Close the grid or comparison first';

type Reason = (s: CommandState) => string | null;

const covered: Reason = (s) => (s.covered ? COVERED : null);
const needsPicture: Reason = (s) => covered(s) ?? (s.picture ? null : 'Open an image first');
const needsPdfPage: Reason = (s) => covered(s) ?? (s.pdfPage ? null : tKey('Open a PDF first'));
const needsSelection: Reason = (s) => covered(s) ?? (s.selected > 0 ? null : tKey('Nothing selected'));
const needsAnnotations: Reason = (s) => covered(s) ?? (s.annotations > 0 ? null : 'No annotations');
const needsPdfText: Reason = (s) => covered(s) ?? (s.pdfTextSelected ? null : tKey('Select some text of a PDF page first'));
const needsMatches: Reason = (s) => needsPdfPage(s) ?? (s.findMatches ? null : 'Find some text first');
const needsListing: Reason = (s) => (s.listing ? null : tKey('No folder open'));
const always: Reason = () => null;

interface Entry {
  id: string;
  title: string;
  group: CommandGroup;
  shortcut?: string;
  keywords?: readonly string[];
  when?: Reason;
}

const FILE_AND_WINDOW: readonly Entry[] = [
  { id: 'file.open', title: tKey('Open image…'), group: 'File', shortcut: '⌘O', keywords: ['file', 'load'] },
  { id: 'file.openFolder', title: tKey('Open folder…'), group: 'File', shortcut: '⇧⌘O', keywords: ['directory', 'browse'] },
  { id: 'file.copy', title: tKey('Copy flattened image'), group: 'File', shortcut: '⌘C', keywords: ['clipboard'], when: needsPicture },
  { id: 'file.save', title: tKey('Save'), group: 'File', shortcut: '⌘S', keywords: ['write', 'store'], when: needsPicture },
  { id: 'file.saveAs', title: tKey('Save As / Export…'), group: 'File', shortcut: '⇧⌘S',
    keywords: ['export', 'png', 'jpg', 'jpeg', 'webp', 'tiff', 'bmp'], when: needsPicture },
  { id: 'file.saveDocument', title: tKey('Save editable document…'), group: 'File', shortcut: '⌥⌘S',
    keywords: ['lorvane', 'project', 'layers', 'editable', 'keep objects', 'document'], when: needsPicture },
  { id: 'app.about', title: tKey('About Lorvane'), group: 'Help', keywords: ['version', 'credits', 'repository', 'source', 'github'] },
  { id: 'window.fill', title: tKey('Zoom'), group: 'Window', keywords: ['fill screen', 'maximize', 'expand', 'whole screen'] },
  { id: 'window.center', title: tKey('Center'), group: 'Window', keywords: ['middle', 'window'] },
  { id: 'window.notifications', title: tKey('Notifications'), group: 'Window', shortcut: '⌥⌘N', keywords: ['messages', 'alerts', 'history', 'mute'] },
  { id: 'window.history', title: tKey('Action History'), group: 'Edit', shortcut: '⌘Y', keywords: ['undo', 'steps', 'versions', 'fork', 'timeline'] },
  { id: 'share.@desktop', title: tKey('Set Desktop Picture'), group: 'Share', keywords: ['wallpaper', 'background'], when: needsPicture },
  { id: 'file.newWindow', title: tKey('New window'), group: 'File', shortcut: '⌘N', keywords: ['another', 'workspace'] },
  { id: 'edit.paste', title: tKey('Paste'), group: 'Edit', shortcut: '⌘V', keywords: ['clipboard', 'image', 'layer'] },
  { id: 'edit.pasteReplace', title: tKey('Paste and Replace Image'), group: 'Edit', shortcut: '⇧⌘V', keywords: ['paste', 'clipboard', 'image', 'new'] },
  { id: 'file.newFromClipboard', title: tKey('New from clipboard'), group: 'File', keywords: ['paste', 'image'] },
  { id: 'file.close', title: tKey('Close image'), group: 'File', shortcut: '⌘W', keywords: ['close', 'empty'] },
  { id: 'file.closeWindow', title: tKey('Close window'), group: 'File', shortcut: '⇧⌘W', keywords: ['quit'] },
  { id: 'file.clearRecents', title: tKey('Clear recent files'), group: 'File', keywords: ['history', 'recent', 'forget'] },
];

const CAPTURE: readonly { id: string; title: string; mode: CaptureMode; keywords: readonly string[] }[] = [
  { id: 'capture.region', title: tKey('Capture region…'), mode: 'region', keywords: ['screenshot', 'screen', 'grab', 'snip', 'region'] },
  { id: 'capture.window', title: tKey('Capture window…'), mode: 'window', keywords: ['screenshot', 'screen', 'grab', 'snip', 'window'] },
  { id: 'capture.screen', title: tKey('Capture screen'), mode: 'screen', keywords: ['screenshot', 'screen', 'grab', 'snip', 'screen'] },
];
const RECORD_WORDS = ['video', 'record', 'recording', 'screencast', 'movie'];
const SIZED_WORDS = ['window', 'size', 'resize', 'exact', 'pixels', 'dimensions'];

const EDIT_AND_VIEW: readonly Entry[] = [
  { id: 'app.settings', title: tKey('Settings…'), group: 'Window', shortcut: '⌘,', keywords: ['preferences', 'options', 'shortcuts', 'export defaults'] },
  { id: 'edit.undo', title: tKey('Undo'), group: 'Edit', shortcut: '⌘Z', when: (s) => covered(s) ?? (s.canUndo ? null : tKey('Nothing to undo')) },
  { id: 'edit.redo', title: tKey('Redo'), group: 'Edit', shortcut: '⇧⌘Z', when: (s) => covered(s) ?? (s.canRedo ? null : tKey('Nothing to redo')) },
  { id: 'edit.pdfLink', title: tKey('Add link…'), group: 'Edit', keywords: ['pdf', 'hyperlink', 'url', 'address', 'page'], when: needsPdfText },
  { id: 'edit.pdfText', title: tKey('Edit text'), group: 'Edit', keywords: ['pdf', 'line', 'change text', 'modify'], when: needsPdfText },
  { id: 'edit.find', title: tKey('Find…'), group: 'Edit', shortcut: '⌘F', keywords: ['search', 'pdf', 'text', 'look for'], when: needsPdfPage },
  { id: 'edit.findNext', title: tKey('Find Next'), group: 'Edit', shortcut: '⌘G', keywords: ['search', 'pdf', 'next match'], when: needsMatches },
  { id: 'edit.findPrevious', title: tKey('Find Previous'), group: 'Edit', shortcut: '⇧⌘G', keywords: ['search', 'pdf', 'previous match'], when: needsMatches },
  { id: 'edit.clear', title: tKey('Clear annotations'), group: 'Edit', keywords: ['remove all'], when: needsAnnotations },
  { id: 'view.fit', title: tKey('Zoom to fit'), group: 'View', shortcut: '⌘0', when: needsPicture },
  { id: 'view.actual', title: tKey('Actual size (100%)'), group: 'View', shortcut: '⌘1', keywords: ['zoom'], when: needsPicture },
  { id: 'view.zoomIn', title: tKey('Zoom in'), group: 'View', shortcut: '⌘=', when: needsPicture },
  { id: 'view.zoomOut', title: tKey('Zoom out'), group: 'View', shortcut: '⌘−', when: needsPicture },
  { id: 'view.nextPage', title: tKey('Next Page'), group: 'View', shortcut: '⌥↓', keywords: ['pdf', 'page down', 'forward'], when: needsPdfPage },
  { id: 'view.prevPage', title: tKey('Previous Page'), group: 'View', shortcut: '⌥↑', keywords: ['pdf', 'page up', 'back'], when: needsPdfPage },
  { id: 'view.goToPage', title: tKey('Go to Page…'), group: 'View', keywords: ['pdf', 'page number', 'jump'], when: needsPdfPage },
  { id: 'view.grid', title: tKey('Grid view'), group: 'View', shortcut: '⌘J', keywords: ['thumbnails', 'folder', 'contact sheet', 'browse'], when: needsListing },
  { id: 'view.inspector', title: tKey('Inspector (file info and metadata)'), group: 'View', shortcut: '⌘I',
    keywords: ['info', 'exif', 'metadata', 'gps', 'camera', 'properties'] },
  { id: 'view.compare', title: tKey('Compare with…'), group: 'View', keywords: ['side by side', 'diff', 'before after', 'two images'],
    when: (s) => (s.picture ? null : 'Open an image first') },
];

const WHEEL_MODES = [['auto', tKey('Auto')], ['zoom', tKey('Zoom')], ['pan', tKey('Pan')]] as const;
const THEMES = [['system', tKey('Appearance: Match system')], ['light', tKey('Appearance: Light')], ['dark', tKey('Appearance: Dark')]] as const;

const ARRANGE_AND_PANELS: readonly Entry[] = [
  { id: 'arrange.selectAll', title: tKey('Select all'), group: 'Arrange', shortcut: '⌘A', when: (s) => (s.pdfPage ? covered(s) : needsAnnotations(s)) },
  { id: 'arrange.duplicate', title: tKey('Duplicate selection'), group: 'Arrange', shortcut: '⌘D', when: needsSelection },
  { id: 'arrange.delete', title: tKey('Delete selection'), group: 'Arrange', shortcut: '⌫', keywords: ['remove'], when: needsSelection },
  { id: 'arrange.front', title: tKey('Bring to front'), group: 'Arrange', shortcut: '⇧⌘]', when: needsSelection },
  { id: 'arrange.forward', title: tKey('Bring forward'), group: 'Arrange', shortcut: '⌘]', when: needsSelection },
  { id: 'arrange.backward', title: tKey('Send backward'), group: 'Arrange', shortcut: '⌘[', when: needsSelection },
  { id: 'arrange.back', title: tKey('Send to back'), group: 'Arrange', shortcut: '⇧⌘[', when: needsSelection },
  { id: 'arrange.rotateLeft', title: tKey('Rotate selection 90° left'), group: 'Arrange', keywords: ['turn'], when: needsSelection },
  { id: 'arrange.rotateRight', title: tKey('Rotate selection 90° right'), group: 'Arrange', keywords: ['turn'], when: needsSelection },
  { id: 'arrange.resetRotation', title: tKey('Reset rotation'), group: 'Arrange', when: needsSelection },
  { id: 'panel.stickers', title: tKey('Toggle stickers panel'), group: 'Panels', shortcut: 'E', keywords: ['emoji'] },
  { id: 'panel.filmstrip', title: tKey('Toggle filmstrip'), group: 'Panels', keywords: ['folder', 'thumbnails'], when: needsListing },
  { id: 'window.fullscreen', title: tKey('Enter Full Screen'), group: 'Window', shortcut: ON_MAC ? '⌃⌘F' : '⌘↩',
    keywords: ['full screen', 'fullscreen', 'presentation'] },
  { id: 'help.shortcuts', title: tKey('Keyboard shortcuts'), group: 'Help', shortcut: '⌘/', keywords: ['keys', 'help'] },
];

const fileName = (path: string) => path.slice(path.lastIndexOf('/') + 1);

export function buildRegistry(s: CommandState, perform: Perform): Command[] {
  const commands: Command[] = [];
  const add = (entry: Entry, composed = false) => commands.push({
    id: entry.id, title: entry.title, composed, group: entry.group, keywords: entry.keywords ?? [], shortcut: entry.shortcut ?? null,
    disabled: (entry.when ?? always)(s), run: () => perform(entry.id),
  });

  for (const tool of TOOLS.filter((x) => x.key !== null)) {
    add({ id: `tool.${tool.id}`, title: t('Tool: {name}', { name: t(tool.label) }), group: 'Tools', shortcut: tool.key ?? undefined,
      keywords: ['annotate', 'draw'], when: needsPicture }, true);
  }
  FILE_AND_WINDOW.forEach((entry) => add(entry));

  const captureReason = (mode: CaptureMode) => (s.captureModes.includes(mode) ? null : 'Screen capture is not available here');
  const recordReason = (mode: CaptureMode) => (canRecord(s.recordModes, mode) ? null : tKey('Screen recording is not available here'));
  const accel = (key: CaptureMode | RecordMode) => shortcutGlyphs(s.shortcuts, key);
  const sized = s.advanced && s.sizedWindows;
  for (const c of CAPTURE) add({ id: c.id, title: c.title, group: 'Capture', keywords: c.keywords, shortcut: accel(c.mode), when: () => captureReason(c.mode) });
  if (sized) {
    add({ id: 'capture.windowSized', title: tKey('Capture sized window…'), group: 'Capture', keywords: ['screenshot', ...SIZED_WORDS] });
  }
  const recordTitles: Readonly<Record<CaptureMode, string>> = {
    region: 'Record region…', window: 'Record a window…', screen: s.screenChoice ? 'Record screen…' : 'Record screen',
  };
  for (const mode of ['region', 'window', 'screen'] as const) {
    add({ id: `record.${mode}`, title: recordTitles[mode], group: 'Capture', keywords: [...RECORD_WORDS, mode],
      shortcut: accel(RECORD_KEY[mode]), when: () => recordReason(mode) });
  }
  if (sized) {
    add({ id: 'record.windowSized', title: tKey('Record sized window…'), group: 'Capture', keywords: [...RECORD_WORDS, ...SIZED_WORDS],
      when: () => recordReason('window') });
  }

  EDIT_AND_VIEW.forEach((entry) => add(entry));
  const current = (title: string, active: boolean) => (active ? `${title} (${t('current')})` : title);
  for (const [mode, word] of WHEEL_MODES) {
    add({ id: `wheel.${mode}`, title: current(t('Wheel: {mode}', { mode: t(word) }), s.wheel === mode), group: 'View',
      keywords: ['mouse', 'scroll', 'trackpad'] }, true);
  }
  for (const [theme, title] of THEMES) {
    add({ id: `theme.${theme}`, title: current(t(title), s.theme === theme), group: 'View',
      keywords: ['theme', 'dark', 'light', 'mode', 'appearance'] }, true);
  }
  for (const image of s.imageCommands) {
    add({ id: `image.${image.id}`, title: image.label, group: 'Image', shortcut: image.shortcut ?? undefined, keywords: image.keywords,
      when: (state) => covered(state) ?? image.reason });
  }
  ARRANGE_AND_PANELS.forEach((entry) => add(entry));

  if (s.feedback) {
    add({ id: 'help.feedback', title: tKey('Send feedback…'), group: 'Help',
      keywords: ['bug', 'report', 'idea', 'suggestion', 'problem', 'contact', 'beta'] });
  }
  if (s.updates) add({ id: 'app.checkUpdates', title: tKey('Check for updates…'), group: 'Help', keywords: ['update', 'upgrade', 'new version', 'download'] });
  if (s.diagnostics) {
    add({ id: 'help.copyDiagnostics', title: tKey('Copy diagnostics'), group: 'Help', keywords: ['bug', 'report', 'log', 'version', 'system', 'debug'] });
  }
  if (s.log) add({ id: 'help.showLog', title: tKey('Show log file'), group: 'Help', keywords: ['log', 'debug', 'bug', 'report'] });

  if (s.lastOpened !== null) {
    add({ id: 'file.reopenLast', title: t('Reopen last image: {file name}', { 'file name': fileName(s.lastOpened) }), group: 'Recent',
      keywords: ['last', 'previous', 'session', 'restore', 'continue', s.lastOpened] }, true);
  }
  const restoreReason = () => (s.restoring ? 'Restoring…' : s.dirty ? 'Save or close the current changes first' : null);
  for (const session of s.sessions) {
    const [first, ...more] = session.items;
    const names = !first ? t('Untitled') : more.length > 0 ? t('{name} + {n} more', { name: first.name, n: more.length }) : first.name;
    add({ id: `recover.${session.id}`, title: t('Restore unsaved: {names}', { names }), group: 'Recent',
      keywords: ['recover', 'unsaved', 'crash', 'restore', ...session.items.map((i) => i.source ?? i.name)], when: restoreReason }, true);
  }
  if (s.sessions.length > 1) add({ id: 'recover.all', title: tKey('Restore all unsaved work'), group: 'Recent', keywords: ['recover', 'crash'], when: restoreReason });
  if (s.sessions.length > 0) {
    add({ id: 'recover.discard', title: tKey('Discard unsaved work from last session'), group: 'Recent', keywords: ['recover', 'crash', 'delete', 'forget'] });
  }
  for (const path of s.recent.slice(0, 10)) {
    add({ id: `recent.${path}`, title: fileName(path), group: 'Recent', keywords: [path, 'recent', 'open'] }, true);
  }
  return commands;
}
