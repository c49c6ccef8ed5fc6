// The page shown until the front end is built: proves that the window, the shim and the command
// channel work.
const shell = window.__LORVANE__;
const label = document.getElementById('label');
const version = document.getElementById('version');
if (!shell) {
  label.textContent = '(not inside Lorvane)';
} else {
  label.textContent = shell.label;
  shell.invoke('app:version').then(
    (value) => { version.textContent = value; },
    (error) => { version.textContent = 'unavailable: ' + String(error); },
  );
}
