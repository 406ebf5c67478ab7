// Body of an async function run once the page has finished loading (or, with
// TOLVANE_BENCH_FIRST_PAINT=committed, once its document exists), by the
// shell (TOLVANE_BENCH_FIRST_PAINT) and by the reference window alike:
// resolves when the page shows text and the frame after that is drawn.
return new Promise((resolve) => {
  const shown = () => document.body !== null && document.body.innerText.trim().length > 0;
  const check = () => {
    if (shown()) requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)));
    else requestAnimationFrame(check);
  };
  check();
});
