import type { Backend } from '../backend/client';
import { Placeholder } from './Placeholder';

export default function RecordBar(_props: { backend: Backend }) {
  return <Placeholder name="RecordBar" />;
}
