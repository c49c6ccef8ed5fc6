// The page address's parameters that shape the stand-in backend.

export interface MockParams {
  label: string;
  open: string[];
  pdf: string | null;
  // The address of a showcase manifest.
  showcase: string | null;
  // A picture to show in the viewer stage instead of the window's view.
  viewer: string | null;
  selftest: boolean;
  vision: boolean;
  bigPointer: boolean;
  pickWindow: boolean;
  crash: boolean;
  update: boolean;
  // A real product site to post feedback to (an https address), in place of the stand-in's own answer.
  site: string | null;
}

export function readParams(search: string): MockParams {
  const query = new URLSearchParams(search);
  const on = (name: string) => query.get(name) === '1';
  return {
    label: query.get('window') ?? 'main',
    open: query.getAll('open'),
    pdf: query.get('pdf'),
    showcase: query.get('showcase'),
    viewer: query.get('viewer'),
    selftest: on('selftest'),
    vision: on('vision'),
    bigPointer: on('bigPointer'),
    pickWindow: on('pickWindow'),
    crash: query.has('crash'),
    update: query.has('update'),
    site: httpsOrigin(query.get('site')),
  };
}

function httpsOrigin(address: string | null): string | null {
  try {
    const url = new URL(address ?? '');
    return url.protocol === 'https:' ? url.origin : null;
  } catch {
    return null;
  }
}

// The address of a new tab for `new_window`: this one with the given paths to open instead.
export function newTabAddress(href: string, paths: readonly string[]): string {
  const url = new URL(href);
  url.searchParams.delete('demo');
  url.searchParams.delete('open');
  for (const path of paths) url.searchParams.append('open', path);
  return url.toString();
}
