export { default } from '../record/CameraBubble';
