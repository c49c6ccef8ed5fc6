import { afterEach, describe, expect, it, vi } from 'vitest';

const PNG = [0x89, 0x50, 0x4e, 0x47];

// A canvas that encodes on the page, as the way back when no worker can.
const pageCanvas = () => ({
  toBlob: vi.fn((done: (blob: Blob | null) => void) => done(new Blob([new Uint8Array([...PNG, 0x0a])]))),
}) as unknown as HTMLCanvasElement & { toBlob: ReturnType<typeof vi.fn> };

// A worker whose script answers each page with `answer`, or never loads when `answer` is 'fails to load'.
function workerThat(answer: 'answers' | 'cannot encode' | 'fails to load') {
  const started: FakeWorker[] = [];
  class FakeWorker {
    onmessage: ((event: { data: unknown }) => void) | null = null;
    onerror: (() => void) | null = null;
    transferred: unknown[] = [];
    constructor() {
      started.push(this);
    }
    postMessage({ id }: { id: number }, transfer: unknown[]) {
      this.transferred.push(...transfer);
      queueMicrotask(() => {
        if (answer === 'fails to load') this.onerror?.();
        else if (answer === 'cannot encode') this.onmessage?.({ data: { id, error: 'out of memory' } });
        else this.onmessage?.({ data: { id, png: new Uint8Array(PNG).buffer } });
      });
    }
    terminate() {}
  }
  vi.stubGlobal('Worker', FakeWorker);
  vi.stubGlobal('OffscreenCanvas', class {});
  vi.stubGlobal('createImageBitmap', async () => ({ bitmap: true }));
  return started;
}

const encoder = async () => {
  vi.resetModules();
  return (await import('./pageEncoder')).encodePagePng;
};

describe('encoding a drawn page for the core', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('hands the page\'s pixels to one worker and leaves the page\'s own canvas alone', async () => {
    const started = workerThat('answers');
    const encode = await encoder();
    const canvas = pageCanvas();
    expect([...await encode(canvas)]).toEqual(PNG);
    expect([...await encode(canvas)]).toEqual(PNG);
    expect(started).toHaveLength(1);
    expect(started[0].transferred).toEqual([{ bitmap: true }, { bitmap: true }]);
    expect(canvas.toBlob).not.toHaveBeenCalled();
  });

  it('encodes on the page when the engine has no worker canvas, or when the worker fails to load, for good', async () => {
    vi.stubGlobal('OffscreenCanvas', undefined);
    let encode = await encoder();
    const canvas = pageCanvas();
    expect([...await encode(canvas)]).toEqual([...PNG, 0x0a]);
    vi.unstubAllGlobals();

    const started = workerThat('fails to load');
    encode = await encoder();
    expect([...await encode(canvas)]).toEqual([...PNG, 0x0a]);
    expect([...await encode(canvas)]).toEqual([...PNG, 0x0a]);
    expect(started).toHaveLength(1);
    expect(started[0].transferred).toHaveLength(1);
    expect(canvas.toBlob).toHaveBeenCalledTimes(3);
  });

  it('reports a page the worker could not encode', async () => {
    workerThat('cannot encode');
    const encode = await encoder();
    await expect(encode(pageCanvas())).rejects.toThrow('out of memory');
  });
});
