// Whether full screen really fills the monitor: the window is put into full screen and back, and its
// size, the page's size and the transparent overhang are read once the desktop has settled.

export interface Size {
  w: number;
  h: number;
}

export interface WindowReading extends Size {
  full: boolean;
}

// The window as the shell reports it, and the page inside it.
export interface FullScreenProbe {
  read(): Promise<WindowReading>;
  monitor(): Promise<Size>;
  toggle(): Promise<unknown>;
  // The page's size in device pixels.
  page(): Size;
  overhang(): boolean;
}

export interface FullScreenResult {
  before: Size;
  full: Size;
  after: Size;
  monitor: Size;
  page: Size;
  overhangInFull: boolean;
  overhangAfter: boolean;
  ok: boolean;
  problems: string[];
}

const POLL_MS = 150;
const SETTLE_LIMIT_MS = 12_000;
const STEADY_READINGS = 4;
const AFTER_LEAVING_MS = 200;
// A desktop may keep a panel or a title strip of the monitor's height.
const HEIGHT_SHORTFALL = 100;

const sizeOf = ({ w, h }: Size): Size => ({ w, h });

// What full screen got wrong, in words.
export function fullScreenProblems(window: Size, monitor: Size, page: Size, overhang: boolean): string[] {
  const problems: string[] = [];
  if (Math.abs(window.w - monitor.w) > 1) problems.push(`window width ${window.w} != monitor ${monitor.w}`);
  if (window.h > monitor.h + 1 || monitor.h - window.h > HEIGHT_SHORTFALL) problems.push(`window height ${window.h} != monitor ${monitor.h}`);
  if (Math.abs(page.w - window.w) > 2 || Math.abs(page.h - window.h) > 2) {
    problems.push(`page ${page.w}x${page.h} != window ${window.w}x${window.h}`);
  }
  if (overhang) problems.push('transparent overhang still on in full screen');
  return problems;
}

export async function checkFullScreen(
  probe: FullScreenProbe, clock: { now: () => number; sleep: (ms: number) => Promise<void> },
): Promise<FullScreenResult> {
  // Settled: the expected state, at the same size, for several readings in a row.
  const settle = async (full: boolean) => {
    const started = clock.now();
    let last = await probe.read();
    let steady = last.full === full ? 1 : 0;
    while (steady < STEADY_READINGS && clock.now() - started < SETTLE_LIMIT_MS) {
      await clock.sleep(POLL_MS);
      const reading = await probe.read();
      const same = reading.full === full && reading.w === last.w && reading.h === last.h;
      steady = same ? steady + 1 : reading.full === full ? 1 : 0;
      last = reading;
    }
    return { settled: steady >= STEADY_READINGS, last };
  };

  const problems: string[] = [];
  const before = await probe.read();
  const monitor = await probe.monitor();
  if (before.full) problems.push('already in full screen at start');
  await probe.toggle();
  const entered = await settle(true);
  if (!entered.settled) problems.push('full screen did not settle');
  const page = probe.page();
  const overhangInFull = probe.overhang();
  problems.push(...fullScreenProblems(entered.last, monitor, page, overhangInFull));
  await probe.toggle();
  const left = await settle(false);
  if (!left.settled) problems.push('leaving full screen did not settle');
  const after = left.last;
  if (Math.abs(after.w - before.w) > 1 || Math.abs(after.h - before.h) > 1) {
    problems.push(`size after ${after.w}x${after.h} != before ${before.w}x${before.h}`);
  }
  await clock.sleep(AFTER_LEAVING_MS);
  return {
    before: sizeOf(before), full: sizeOf(entered.last), after: sizeOf(after), monitor, page,
    overhangInFull, overhangAfter: probe.overhang(), ok: problems.length === 0, problems,
  };
}

// The shell's answers as the check reads them: the inner size in device pixels.
export interface FullScreenCalls {
  isFullScreen(): Promise<boolean>;
  windowFrame(): Promise<{ width: number; height: number }>;
  scaleFactor(): Promise<number>;
  currentMonitor(): Promise<{ size: { width: number; height: number } } | null>;
  toggleFullscreen(): Promise<unknown>;
}

export function shellProbe(calls: FullScreenCalls, page: () => Size, overhang: () => boolean): FullScreenProbe {
  return {
    read: async () => {
      const [full, frame, scale] = await Promise.all([calls.isFullScreen(), calls.windowFrame(), calls.scaleFactor()]);
      return { full, w: Math.round(frame.width * scale), h: Math.round(frame.height * scale) };
    },
    monitor: async () => {
      const monitor = await calls.currentMonitor();
      if (!monitor) throw new Error('the window is on no monitor');
      return { w: monitor.size.width, h: monitor.size.height };
    },
    toggle: () => calls.toggleFullscreen(),
    page,
    overhang,
  };
}
