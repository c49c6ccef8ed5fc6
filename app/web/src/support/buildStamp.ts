// When and from which commit the front end was built: fixed by the build (vite.config.ts), so the
// About card and the diagnostics name the code that actually runs.

export interface BuildStamp {
  // ISO text, as the build wrote it; null when the build gave none.
  time: string | null;
  // The short commit id, or null when the build was made outside git.
  commit: string | null;
}

declare const __LV_BUILD_STAMP__: BuildStamp | undefined;

export const BUILD_STAMP: BuildStamp =
  typeof __LV_BUILD_STAMP__ === 'undefined' ? { time: null, commit: null } : __LV_BUILD_STAMP__;
