// Whichever sheet of the capture layer is open.

import type { Backend } from '../backend/client';
import type { CaptureLayer } from './captureLayer';
import { PermissionSheet } from './PermissionSheet';
import { RecordSetupSheet } from './RecordSetupSheet';
import { SizedSheet } from './SizedSheet';

export function CaptureSheets({ layer, backend }: { layer: CaptureLayer; backend: Backend }) {
  const sheet = layer.sheet;
  if (sheet?.kind === 'permission') return <PermissionSheet layer={layer} />;
  if (sheet?.kind === 'sized') return <SizedSheet key={sheet.target} layer={layer} target={sheet.target} calls={backend} />;
  if (sheet?.kind === 'setup') return <RecordSetupSheet layer={layer} calls={backend} />;
  return null;
}
