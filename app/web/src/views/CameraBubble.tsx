import type { Backend } from '../backend/client';
import { Placeholder } from './Placeholder';

export default function CameraBubble(_props: { backend: Backend }) {
  return <Placeholder name="CameraBubble" />;
}
