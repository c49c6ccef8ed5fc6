// The window's self-test, wired to its controller, its viewer and the shell.

import { useEffect, type RefObject } from 'react';
import type { Backend } from '../backend/client';
import type { WindowController } from '../main/windowController';
import { insideShell } from '../shell/pageApi';
import type { ViewerHandle } from '../viewer/Viewer';
import { shellProbe } from './fullScreenCheck';
import { SelfTest } from './selfTest';

const sleep = (ms: number) => new Promise<void>((done) => setTimeout(done, ms));

const pageSize = () => ({
  w: Math.round(window.innerWidth * window.devicePixelRatio),
  h: Math.round(window.innerHeight * window.devicePixelRatio),
});

const overhang = () => document.documentElement.classList.contains('overhang');

export function useSelfTest(controller: WindowController, backend: Backend, viewer: RefObject<ViewerHandle | null>): void {
  useEffect(() => {
    const selfTest = new SelfTest(backend.selftestReport, {
      calls: backend,
      viewer: () => viewer.current,
      fullScreen: insideShell() ? shellProbe(backend, pageSize, overhang) : null,
      platform: navigator.userAgent,
      clock: { now: () => performance.now(), sleep },
    });
    return controller.subscribe(() => selfTest.observe({
      selfTest: controller.selfTest, error: controller.error, shown: controller.workspace.current, openMs: controller.openMs,
    }));
  }, [controller, backend, viewer]);
}
