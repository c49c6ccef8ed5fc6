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
