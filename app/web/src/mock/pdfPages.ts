// The stand-in's storing of a rendered PDF page: the core's checks, its folder and file names, and the
// picture's size read from the PNG header. The folder key is a plain 64-bit FNV hash of the path, not
// the core's: the page only ever reads the name's shape.

const invalid = (message: string) => ({ code: 'invalid', message });
const PRINTABLE = /^[\x20-\x7e\t]*$/;
const INDEX = /^\+?\d+$/;
const PNG_MAGIC = [0x89, 0x50, 0x4e, 0x47];

function percentDecode(text: string): string {
  const bytes: number[] = [];
  for (let i = 0; i < text.length; i++) {
    const pair = text.slice(i + 1, i + 3);
    if (text[i] === '%' && /^[0-9a-f]{2}$/i.test(pair)) {
      bytes.push(parseInt(pair, 16));
      i += 2;
    } else bytes.push(...new TextEncoder().encode(text[i]));
  }
  return new TextDecoder().decode(new Uint8Array(bytes));
}

function folderKey(path: string): string {
  let hash = 0xcbf29ce484222325n;
  for (const byte of [...new TextEncoder().encode(path), 0xff]) hash = BigInt.asUintN(64, (hash ^ BigInt(byte)) * 0x100000001b3n);
  return hash.toString(16).padStart(16, '0');
}

function stemOf(path: string): string {
  const name = path.split('/').pop() ?? '';
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  return (stem === '' ? 'PDF' : stem).replace(/[/:\\]/g, '');
}

export function pdfPagePath(headers: Record<string, string>, body: unknown): { path: string; size: { width: number; height: number } } {
  const pdf = headers['x-pdf'];
  if (pdf === undefined || !PRINTABLE.test(pdf)) throw invalid('missing x-pdf');
  const index = headers['x-index'];
  if (index === undefined || !INDEX.test(index) || Number(index) > 4_294_967_295) throw invalid('missing x-index');
  if (!(body instanceof Uint8Array || body instanceof ArrayBuffer)) throw invalid('the page picture must be sent as raw bytes');
  const png = new Uint8Array(body instanceof ArrayBuffer ? body : body.buffer.slice(body.byteOffset, body.byteOffset + body.byteLength));
  if (png.length < 4 || PNG_MAGIC.some((b, i) => png[i] !== b)) throw invalid('a page picture must be a PNG');
  const decoded = percentDecode(pdf);
  const page = String(Number(index) + 1).padStart(4, '0');
  const header = new DataView(png.buffer);
  const size = png.length >= 24 ? { width: header.getUint32(16), height: header.getUint32(20) } : { width: 1, height: 1 };
  return { path: `/tmp/Lorvane-pdf/4242-${folderKey(decoded)}/${stemOf(decoded)} p${page}.png`, size };
}
