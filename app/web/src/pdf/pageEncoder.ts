// A drawn page as PNG bytes for the core. Compressing a 1700 x 2400 page takes about half a second,
// which on the main thread would hold up the window just after its first page is shown: a worker
// does it where the engine lets a worker draw (OffscreenCanvas). Where it cannot, or the worker fails
// to start, the page's own canvas encodes it.

type Answer = { id: number; png: ArrayBuffer } | { id: number; error: string };

interface Pending {
  resolve: (png: Uint8Array) => void;
  reject: (caught: Error) => void;
}

class EncoderGone extends Error {}

class EncoderWorker {
  private readonly worker = new Worker(new URL('./pngEncoder.worker.ts', import.meta.url), { type: 'module' });
  private readonly pending = new Map<number, Pending>();
  private next = 0;
  gone = false;

  constructor() {
    this.worker.onmessage = ({ data }: MessageEvent<Answer>) => {
      const job = this.pending.get(data.id);
      this.pending.delete(data.id);
      if ('png' in data) job?.resolve(new Uint8Array(data.png));
      else job?.reject(new Error(data.error));
    };
    // A script that failed to load or run: every page from now on encodes on the page.
    this.worker.onerror = () => {
      this.gone = true;
      this.worker.terminate();
      for (const job of this.pending.values()) job.reject(new EncoderGone());
      this.pending.clear();
    };
  }

  encode(bitmap: ImageBitmap): Promise<Uint8Array> {
    const id = this.next++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.worker.postMessage({ id, bitmap }, [bitmap]);
    });
  }
}

let encoder: EncoderWorker | null | undefined;

function encoderWorker(): EncoderWorker | null {
  if (encoder === undefined) {
    encoder = typeof Worker === 'function' && typeof OffscreenCanvas === 'function' && typeof createImageBitmap === 'function' ? new EncoderWorker() : null;
  }
  return encoder?.gone ? null : encoder;
}

export function encodeCanvas(canvas: HTMLCanvasElement, type = 'image/png', quality?: number): Promise<Blob> {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => {
      if (!blob || blob.size === 0) reject(new Error('could not encode the page'));
      else resolve(blob);
    }, type, quality);
  });
}

// The canvas must stay drawn until the answer comes: it is the way back when the worker fails.
export async function encodePagePng(canvas: HTMLCanvasElement): Promise<Uint8Array> {
  const worker = encoderWorker();
  if (worker) {
    try {
      return await worker.encode(await createImageBitmap(canvas));
    } catch (caught) {
      if (!(caught instanceof EncoderGone)) throw caught;
    }
  }
  return new Uint8Array(await (await encodeCanvas(canvas)).arrayBuffer());
}
