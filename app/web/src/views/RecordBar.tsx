export { default } from '../record/RecordBar';
