import type { Backend } from '../backend/client';
import { Placeholder } from './Placeholder';

export default function LiveChrome(_props: { backend: Backend }) {
  return <Placeholder name="LiveChrome" />;
}
