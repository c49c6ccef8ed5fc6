import type { Backend } from '../backend/client';
import { Placeholder } from './Placeholder';

export default function LiveDraw(_props: { backend: Backend }) {
  return <Placeholder name="LiveDraw" />;
}
