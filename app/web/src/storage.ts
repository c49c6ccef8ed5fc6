// Front-end settings in the webview's local storage. Storage may be missing or throw (quota, a
// locked-down profile): a failed read counts as "nothing stored", a failed write is dropped.

export function readSetting(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeSetting(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // The caller keeps the value for the running page.
  }
}

export function removeSetting(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // Left in place: a later start tries again.
  }
}

// A setting stored as JSON: undefined when nothing is stored or the text is not JSON, for the caller to
// check against what it expects.
export function readJsonSetting(key: string): unknown {
  const text = readSetting(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}
