export { default } from '../record/LiveDraw';
