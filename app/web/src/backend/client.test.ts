import { describe, expect, it, vi } from 'vitest';
import type { PageApi, ShellEvent } from '../shell/pageApi';
import { createClient, type Backend } from './client';
import { COMMAND_CALLS } from './commandCalls';
import { normaliseError } from './errors';

// A stand-in for the shell's page interface: records every invoke and answers from a script.
function fakeShell(answer: (command: string, args: unknown) => unknown = () => null) {
  const calls: Array<{ command: string; args: unknown; headers?: Record<string, string> }> = [];
  const handlers: Array<{ event: string; everywhere: boolean; handler: (e: ShellEvent) => void }> = [];
  const api: PageApi = {
    label: 'main',
    version: '0.1.3',
    site: 'https://lorvane.app',
    invoke: async (command, args, options) => {
      calls.push({ command, args, ...(options?.headers ? { headers: options.headers } : {}) });
      return answer(command, args);
    },
    listen: async (event, handler) => {
      handlers.push({ event, everywhere: false, handler });
      return () => undefined;
    },
    listenEverywhere: async (event, handler) => {
      handlers.push({ event, everywhere: true, handler });
      return () => undefined;
    },
    emitTo: async (target, event, payload) => {
      calls.push({ command: 'emit_to', args: { target, event, payload } });
      return null;
    },
    convertFileSrc: (path, scheme = 'asset') => `${scheme}://localhost/${encodeURIComponent(path)}`,
  };
  const raise = (event: string, payload: unknown) =>
    handlers.filter((h) => h.event === event).forEach((h) => h.handler({ event, payload }));
  return { api, calls, handlers, raise };
}

describe('command operations', () => {
  it.each(COMMAND_CALLS)('%s', async (_name, operate, command, args) => {
    const shell = fakeShell();
    await operate(createClient(shell.api, { renderEmoji: async () => null }));
    expect(shell.calls).toEqual([{ command, args }]);
    // Explicit nulls survive the trip to JSON; absent keys would not.
    expect(JSON.parse(JSON.stringify(shell.calls[0].args))).toEqual(args);
  });

  // All the core's commands but the native open panel, which exists only on macOS.
  it('covers every command the client invokes, with the two it sends internally', () => {
    const commands = new Set([...COMMAND_CALLS.map(([, , command]) => command), 'write_pdf_page', 'register_native_emoji', 'set_drag_faded', 'open_media']);
    expect(commands.size).toBe(115);
  });

  it('resolves without a value for commands whose answer reads nothing', async () => {
    const shell = fakeShell(() => ({ ignored: true }));
    await expect(createClient(shell.api).closeImage(1)).resolves.toBeUndefined();
  });

  it('sends a PDF page as a raw body with its path and index in headers', async () => {
    const shell = fakeShell(() => '/stored/page.png');
    const png = new Uint8Array([137, 80, 78, 71]);
    await expect(createClient(shell.api).writePdfPage('/a b/ü.pdf', 3, png)).resolves.toBe('/stored/page.png');
    expect(shell.calls).toEqual([
      { command: 'write_pdf_page', args: png, headers: { 'x-pdf': '%2Fa%20b%2F%C3%BC.pdf', 'x-index': '3' } },
    ]);
  });

  it('asks about media only for the media extensions', async () => {
    const shell = fakeShell(() => ({ kind: 'video' }));
    const client = createClient(shell.api);
    await expect(client.probeMedia('/photos/IMG.JPG')).resolves.toBeNull();
    await expect(client.probeMedia('/photos.gif/notes')).resolves.toBeNull();
    expect(shell.calls).toEqual([]);
    await expect(client.probeMedia('/clips/a.MOV')).resolves.toEqual({ kind: 'video' });
  });

  it('adds the asset address to opened media', async () => {
    const shell = fakeShell(() => ({ duration: 2 }));
    await expect(createClient(shell.api).openMedia('/v/a b.mp4')).resolves.toEqual({
      duration: 2,
      url: 'asset://localhost/%2Fv%2Fa%20b.mp4',
    });
  });

  it('adds the media server\'s address to an opened video', async () => {
    const shell = fakeShell((command) => (command === 'open_media' ? { kind: 'video' } : 'http://127.0.0.1:4000/t/0/a%20b.mp4'));
    await expect(createClient(shell.api).openMedia('/v/a b.mp4')).resolves.toEqual({
      kind: 'video',
      url: 'http://127.0.0.1:4000/t/0/a%20b.mp4',
    });
    expect(shell.calls).toEqual([
      { command: 'open_media', args: { path: '/v/a b.mp4' } },
      { command: 'media_url', args: { path: '/v/a b.mp4' } },
    ]);
  });

  it('opens no media whose address the media server refuses', async () => {
    const refusal = { code: 'unavailable', message: 'media playback is unavailable: no port' };
    const shell = fakeShell((command) => (command === 'open_media' ? { kind: 'video' } : Promise.reject(refusal)));
    await expect(createClient(shell.api).openMedia('/v/a.mp4')).rejects.toBe(refusal);
  });

  it('passes a command failure on unchanged', async () => {
    const failure = { code: 'not_found', message: 'no such picture' };
    const shell = fakeShell(() => Promise.reject(failure));
    await expect(createClient(shell.api).openImage('/x')).rejects.toBe(failure);
  });
});

describe('normaliseError', () => {
  it.each([
    [{ code: 'io', message: 'disk full' }, { code: 'io', message: 'disk full' }],
    [{ message: 'no code' }, { code: 'error', message: 'no code' }],
    [{ code: null, message: 'null code' }, { code: 'error', message: 'null code' }],
    [{ code: 'x', message: 42 }, { code: 'x', message: '42' }],
    [new TypeError('Load failed'), { code: 'error', message: 'Load failed' }],
    ['command open_image not found', { code: 'error', message: 'command open_image not found' }],
    [undefined, { code: 'error', message: 'undefined' }],
    [null, { code: 'error', message: 'null' }],
    [{ code: 'io' }, { code: 'error', message: '[object Object]' }],
    // The engines' texts repeat the code in front; the code already says it.
    [{ code: 'io', message: 'io error: Operation not supported' }, { code: 'io', message: 'Operation not supported' }],
    [{ code: 'unsupported', message: 'unsupported format: unrecognized image format' }, { code: 'unsupported', message: 'unrecognized image format' }],
    [{ code: 'decode_failed', message: 'Decode failed: jpeg: premature end' }, { code: 'decode_failed', message: 'jpeg: premature end' }],
    [{ code: 'too_large', message: 'image too large: 9x9 exceeds 4 pixels' }, { code: 'too_large', message: 'image too large: 9x9 exceeds 4 pixels' }],
    [{ code: 'io', message: 'iodine: spilled' }, { code: 'io', message: 'iodine: spilled' }],
    [{ code: 'io', message: 'io error: the disk said no: twice' }, { code: 'io', message: 'the disk said no: twice' }],
    [{ code: 'io', message: 'io error: ' }, { code: 'io', message: 'io error: ' }],
  ])('%j', (caught, expected) => {
    expect(normaliseError(caught)).toEqual(expected);
  });
});

describe('tiles, frames and thumbnails', () => {
  const answering = (status: number, body = new Uint8Array([1, 2, 3, 4])) =>
    vi.fn(async (_address: string | URL | Request, _init?: RequestInit) => new Response(body, { status }));

  it('fetches a tile with the abort signal and hands on its bytes', async () => {
    const fetch = answering(200);
    const client = createClient(fakeShell().api, { fetch });
    const signal = new AbortController().signal;
    await expect(client.fetchTile(5, 2, 3, 4, signal)).resolves.toEqual(new Uint8Array([1, 2, 3, 4]));
    expect(fetch).toHaveBeenCalledWith('lv://localhost/tile/5/2/3/4', { signal });
  });

  it('turns a failed tile or frame into an "io" error naming it', async () => {
    const client = createClient(fakeShell().api, { fetch: answering(404, new Uint8Array()) });
    await expect(client.fetchTile(5, 2, 3, 4)).rejects.toEqual({ code: 'io', message: 'tile 2/3/4: HTTP 404' });
    await expect(client.fetchFrame(9, 12)).rejects.toEqual({ code: 'io', message: 'frame 12: HTTP 404' });
  });

  it('builds thumbnail addresses without a request', () => {
    const client = createClient(fakeShell().api);
    expect(client.base).toBe('lv://localhost');
    expect(client.thumbUrl(3, 17)).toBe('lv://localhost/thumb/3/17');
  });
});

describe('emoji registration before an export', () => {
  const smile = { id: 'e1', kind: 'emoji', glyph: '1f600' };
  const wave = { id: 'e2', kind: 'emoji', glyph: '1f44b' };

  it('sends each new glyph once, before the export, and nothing the second time', async () => {
    const shell = fakeShell();
    const render = vi.fn(async (glyph: string) => (glyph === '1f600' ? [1, 2] : null));
    const client = createClient(shell.api, { renderEmoji: render });
    await client.copyFlattened(1, [smile, { ...smile, id: 'e3' }, wave]);
    await client.copyFlattened(1, [smile, wave]);
    expect(shell.calls.map((c) => c.command)).toEqual(['register_native_emoji', 'copy_flattened', 'copy_flattened']);
    expect(shell.calls[0].args).toEqual({ items: [{ glyph: '1f600', png: [1, 2] }] });
    expect(render).toHaveBeenCalledTimes(2);
  });

  it('runs the export when registration fails and retries the glyph next time', async () => {
    let refuse = true;
    const shell = fakeShell((command) =>
      command === 'register_native_emoji' && refuse ? Promise.reject({ code: 'invalid', message: 'no' }) : null,
    );
    const render = vi.fn(async () => [9]);
    const client = createClient(shell.api, { renderEmoji: render });
    await client.exportFlattened(1, [smile], '/o.png');
    refuse = false;
    await client.exportFlattened(1, [smile], '/o.png');
    expect(shell.calls.map((c) => c.command)).toEqual([
      'register_native_emoji', 'export_flattened', 'register_native_emoji', 'export_flattened',
    ]);
    expect(render).toHaveBeenCalledTimes(1);
  });
});

describe('emoji pictures for showing', () => {
  it('share one rendering per glyph with the registration, and a refusal stays a refusal', async () => {
    const shell = fakeShell();
    const render = vi.fn(async (glyph: string) => (glyph === '1f600' ? [137, 80, 78, 71] : null));
    const client = createClient(shell.api, { renderEmoji: render });
    expect(await client.emojiPicture('1f600')).toBe('data:image/png;base64,iVBORw==');
    expect(await client.emojiPicture('2764')).toBeNull();
    await client.copyFlattened(1, [{ id: 'a', kind: 'emoji', glyph: '1f600' }, { id: 'b', kind: 'emoji', glyph: '2764' }]);
    expect(await client.emojiPicture('2764')).toBeNull();
    expect(render).toHaveBeenCalledTimes(2);
    expect(shell.calls[0].args).toEqual({ items: [{ glyph: '1f600', png: [137, 80, 78, 71] }] });
  });
});

describe('startDrag', () => {
  const file = { path: '/tmp/drag/x.png', icon: '/tmp/drag/x.png.drag-preview.png' };

  it('fades the window for the drag and un-fades once when it ends', async () => {
    const shell = fakeShell();
    await createClient(shell.api).startDrag(file);
    expect(shell.calls).toEqual([
      { command: 'set_drag_faded', args: { faded: true } },
      { command: 'drag:start_drag', args: { item: [file.path], icon: file.icon } },
      { command: 'set_drag_faded', args: { faded: false } },
    ]);
  });

  it('un-fades and passes the failure on when the drag cannot start', async () => {
    const shell = fakeShell((command) => (command === 'drag:start_drag' ? Promise.reject('no drag') : null));
    await expect(createClient(shell.api).startDrag(file)).rejects.toBe('no drag');
    expect(shell.calls.at(-1)).toEqual({ command: 'set_drag_faded', args: { faded: false } });
  });

  it('un-fades after the safety delay when the shell never reports the end of the drag', async () => {
    const shell = fakeShell((command) => (command === 'drag:start_drag' ? new Promise(() => undefined) : null));
    const timers: Array<() => void> = [];
    void createClient(shell.api, { setTimeout: (run, ms) => (ms === 60_000 ? timers.push(run) : 0) }).startDrag(file);
    await Promise.resolve();
    expect(shell.calls.filter((c) => c.command === 'set_drag_faded')).toHaveLength(1);
    timers[0]();
    expect(shell.calls.at(-1)).toEqual({ command: 'set_drag_faded', args: { faded: false } });
  });
});

describe('dialogs and the window', () => {
  it.each([
    [(b: Backend) => b.pickFile(), '/a.png', '/a.png'],
    [(b: Backend) => b.pickFile(), null, null],
    [(b: Backend) => b.pickFiles(), '/a.png', ['/a.png']],
    [(b: Backend) => b.pickFiles(), ['/a.png', '/b.png'], ['/a.png', '/b.png']],
    [(b: Backend) => b.pickFiles(), null, []],
    [(b: Backend) => b.pickFolder(), '/dir', '/dir'],
    [(b: Backend) => b.pickSavePath('/x.png', 'webp'), null, null],
  ])('normalises the dialog answer %#', async (operate, answer, expected) => {
    await expect(operate(createClient(fakeShell(() => answer).api))).resolves.toEqual(expected);
  });

  it('offers the open list and the export formats', async () => {
    const shell = fakeShell();
    const client = createClient(shell.api);
    await client.pickFiles();
    await client.pickSavePath(undefined, 'tiff');
    await client.pickMediaSavePath('/v.gif', 'gif');
    expect(shell.calls[0]).toEqual({
      command: 'dialog:open',
      args: { multiple: true, directory: false, filters: [{ name: 'Images', extensions: expect.any(Array) }] },
    });
    expect((shell.calls[0].args as { filters: Array<{ extensions: string[] }> }).filters[0].extensions).toHaveLength(20);
    expect(shell.calls[1].args).toEqual({
      defaultPath: null,
      filters: [
        { name: 'TIFF', extensions: ['tif', 'tiff'] },
        { name: 'PNG', extensions: ['png'] },
        { name: 'JPEG', extensions: ['jpg', 'jpeg'] },
        { name: 'WebP', extensions: ['webp'] },
        { name: 'BMP', extensions: ['bmp'] },
        { name: 'OpenRaster', extensions: ['ora'] },
      ],
    });
    expect(shell.calls[2].args).toEqual({ defaultPath: '/v.gif', filters: [{ name: 'GIF', extensions: ['gif'] }] });
  });

  it('closes the window only when the close-request callback answers true', async () => {
    const shell = fakeShell();
    const client = createClient(shell.api);
    let allow = false;
    await client.onCloseRequested(() => allow);
    shell.raise('window:close-requested', null);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(shell.calls).toEqual([]);
    allow = true;
    shell.raise('window:close-requested', null);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(shell.calls).toEqual([{ command: 'window:destroy', args: {} }]);
  });
});

describe('events', () => {
  it('listens here or everywhere and hands each callback its part of the payload', async () => {
    const shell = fakeShell();
    const client = createClient(shell.api);
    const got: unknown[] = [];
    await client.onOpenPaths((paths) => got.push(paths));
    await client.onMenuCommand((id) => got.push(id));
    await client.onQuitRequested((unsaved) => got.push(unsaved));
    await client.onCaptureShortcut((mode) => got.push(mode));
    await client.onRecentsChanged((...args: unknown[]) => got.push(args));
    await client.onRecordState((status) => got.push(status));
    shell.raise('open-paths', { paths: ['/a'] });
    shell.raise('menu-command', { id: 'file.open' });
    shell.raise('quit-requested', { unsaved: 2 });
    shell.raise('capture-shortcut', { mode: 'region' });
    shell.raise('recents-changed', null);
    shell.raise('record-state', { phase: 'recording' });
    expect(got).toEqual([['/a'], 'file.open', 2, 'region', [], { phase: 'recording' }]);
    expect(shell.handlers.map((h) => [h.event, h.everywhere])).toEqual([
      ['open-paths', false], ['menu-command', false], ['quit-requested', false],
      ['capture-shortcut', false], ['recents-changed', true], ['record-state', true],
    ]);
  });
});
