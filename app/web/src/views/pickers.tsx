// The region and screen pickers live in the entry module, so that a picker window shows without any
// further load.

export { RegionPicker, ScreenPicker } from '../record/Pickers';
