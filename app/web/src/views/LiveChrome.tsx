export { default } from '../record/LiveChrome';
