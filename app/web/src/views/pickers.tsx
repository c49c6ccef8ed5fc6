// The region and screen pickers live in the entry module, so that a picker window shows without any
// further load.

import type { Backend } from '../backend/client';
import { Placeholder } from './Placeholder';

export function RegionPicker(_props: { backend: Backend }) {
  return <Placeholder name="RegionPicker" />;
}

export function ScreenPicker({ screenIndex }: { backend: Backend; screenIndex: number }) {
  return <Placeholder name="ScreenPicker">{<p data-screen-index={screenIndex}>{screenIndex}</p>}</Placeholder>;
}
