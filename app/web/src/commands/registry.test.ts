import { describe, expect, it, vi } from 'vitest';
import { buildRegistry, COVERED, type CommandState } from './registry';
import { PICTURE_SHOWN } from './registryFixture';

const build = (over: Partial<CommandState> = {}) => buildRegistry({ ...PICTURE_SHOWN, ...over }, () => undefined);
const find = (over: Partial<CommandState>, id: string) => build(over).find((c) => c.id === id);
const reason = (over: Partial<CommandState>, id: string) => find(over, id)?.disabled;

describe('registry', () => {
  it('starts with the tools, titled from translated pieces, then the file commands', () => {
    const ids = build().map((c) => c.id);
    expect(ids.slice(0, 9)).toEqual(['tool.select', 'tool.arrow', 'tool.text', 'tool.shape', 'tool.pen', 'tool.redact', 'tool.crop',
      'tool.marker', 'file.open']);
    expect(find({}, 'tool.marker')).toMatchObject({ title: 'Tool: Step marker', composed: true, shortcut: 'N', group: 'Tools' });
    expect(new Set(ids).size).toBe(ids.length);
  });

  it.each([
    [{ covered: true }, 'file.save', COVERED],
    [{ picture: false }, 'file.save', 'Open an image first'],
    [{ picture: false }, 'file.open', null],
    [{ covered: true }, 'file.open', null],
    [{}, 'edit.find', 'Open a PDF first'],
    [{ pdfPage: true }, 'edit.findNext', 'Find some text first'],
    [{ pdfPage: true, findMatches: true, covered: true }, 'edit.findNext', COVERED],
    [{}, 'arrange.duplicate', 'Nothing selected'],
    [{ selected: 2 }, 'arrange.duplicate', null],
    [{}, 'edit.clear', 'No annotations'],
    [{}, 'edit.undo', 'Nothing to undo'],
    [{ canRedo: true, covered: true }, 'edit.redo', COVERED],
    [{}, 'edit.pdfLink', 'Select some text of a PDF page first'],
    [{}, 'view.grid', 'No folder open'],
    [{ covered: true, listing: true }, 'view.grid', null],
    [{ picture: false, covered: true }, 'view.compare', 'Open an image first'],
    [{ captureModes: ['region'] }, 'capture.screen', 'Screen capture is not available here'],
    [{ recordModes: [] }, 'record.window', 'Screen recording is not available here'],
    [{ recordModes: [] }, 'record.screen', null],
    [{ recordModes: ['window'] }, 'record.region', 'Screen recording is not available here'],
    [{ sessions: [{ id: 's', items: [] }], restoring: true }, 'recover.s', 'Restoring…'],
    [{ sessions: [{ id: 's', items: [] }], dirty: true }, 'recover.s', 'Save or close the current changes first'],
  ] as const)('%j: %s is disabled by %j', (over, id, why) => {
    expect(reason(over as Partial<CommandState>, id)).toBe(why);
  });

  it('gives an image command the shell\'s reason, or the cover\'s first', () => {
    const imageCommands = [{ id: 'upscale2', label: 'Upscale 2×', shortcut: null, keywords: ['bigger'], reason: 'Not available for videos' }];
    expect(find({ imageCommands }, 'image.upscale2')).toMatchObject({ title: 'Upscale 2×', group: 'Image', disabled: 'Not available for videos' });
    expect(reason({ imageCommands, covered: true }, 'image.upscale2')).toBe(COVERED);
  });

  it('shows capture accelerators in the menus\' glyphs', () => {
    const shortcuts = { region: 'CommandOrControl+Shift+2', recordScreen: 'Ctrl+Alt+PrintScreen', screen: 'Shift' };
    expect(find({ shortcuts }, 'capture.region')!.shortcut).toBe('⇧⌘2');
    expect(find({ shortcuts }, 'record.screen')!.shortcut).toBe('⌃⌥PrintScreen');
    expect(find({ shortcuts }, 'capture.screen')!.shortcut).toBeNull();
  });

  it('lists sized captures only in the advanced mode with sized windows', () => {
    expect(find({ sizedWindows: true }, 'capture.windowSized')).toBeUndefined();
    expect(find({ advanced: true }, 'record.windowSized')).toBeUndefined();
    expect(find({ advanced: true, sizedWindows: true, recordModes: [] }, 'record.windowSized')!.disabled).toBe('Screen recording is not available here');
  });

  it('asks which screen when there is a choice', () => {
    expect(find({}, 'record.screen')!.title).toBe('Record screen');
    expect(find({ screenChoice: true }, 'record.screen')!.title).toBe('Record screen…');
  });

  it('marks the current wheel mode and theme', () => {
    const titles = build({ wheel: 'pan', theme: 'dark' }).filter((c) => /^(wheel|theme)\./.test(c.id)).map((c) => c.title);
    expect(titles).toEqual(['Wheel: Auto', 'Wheel: Zoom', 'Wheel: Pan (current)', 'Appearance: Match system', 'Appearance: Light',
      'Appearance: Dark (current)']);
  });

  it('ends with the recent group: last image, unsaved sessions and up to ten recent files', () => {
    const recent = Array.from({ length: 12 }, (_, i) => `/p/${i}.png`);
    const sessions = [
      { id: 'a', items: [{ name: 'x.png', source: '/s/x.png' }, { name: 'y.png', source: null }, { name: 'z.png', source: null }] },
      { id: 'b', items: [] },
    ];
    const tail = build({ lastOpened: '/p/last.jpg', sessions, recent }).filter((c) => c.group === 'Recent');
    expect(tail.map((c) => c.title)).toEqual(['Reopen last image: last.jpg', 'Restore unsaved: x.png + 2 more', 'Restore unsaved: Untitled',
      'Restore all unsaved work', 'Discard unsaved work from last session', ...recent.slice(0, 10).map((p) => p.slice(3))]);
    expect(tail[1].keywords).toEqual(['recover', 'unsaved', 'crash', 'restore', '/s/x.png', 'y.png', 'z.png']);
    expect(tail.at(-1)!.id).toBe('recent./p/9.png');
    expect(build({ sessions: [sessions[1]] }).map((c) => c.id)).not.toContain('recover.all');
  });

  it('lists the help commands only when available', () => {
    expect(build().map((c) => c.id)).not.toContain('help.feedback');
    expect(build({ feedback: true, updates: true, diagnostics: true, log: true }).filter((c) => c.group === 'Help').map((c) => c.id))
      .toEqual(['app.about', 'help.shortcuts', 'help.feedback', 'app.checkUpdates', 'help.copyDiagnostics', 'help.showLog']);
  });

  it('runs a command by its id', () => {
    const perform = vi.fn();
    buildRegistry(PICTURE_SHOWN, perform).find((c) => c.id === 'view.fit')!.run();
    expect(perform).toHaveBeenCalledWith('view.fit');
  });
});
