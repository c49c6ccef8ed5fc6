// What the settings sheet shows of capturing on this system: the capture capabilities and the global
// shortcuts in force, read once for the window. Null while the core has not answered.

import { useEffect, useState } from 'react';
import type { Backend } from '../backend/client';
import { readCapabilities, type SheetCapabilities } from './captureRows';
import { readShortcutAnswer, type Shortcuts } from './shortcutRecorder';

export function useCaptureFacts(backend: Pick<Backend, 'captureCapabilities' | 'captureShortcuts'>) {
  const [capabilities, setCapabilities] = useState<SheetCapabilities | null>(null);
  const [shortcuts, setShortcuts] = useState<Shortcuts | null>(null);
  useEffect(() => {
    let live = true;
    void backend.captureCapabilities().then((raw) => live && setCapabilities(readCapabilities(raw)), () => undefined);
    void backend.captureShortcuts().then((raw) => live && setShortcuts(readShortcutAnswer(raw).shortcuts), () => undefined);
    return () => {
      live = false;
    };
  }, [backend]);
  return { capabilities, shortcuts, setShortcuts };
}
