// Prints leave one at a time, in the order they were asked for, so a page
// that prints a batch gets its labels in that order; a failed print does
// not hold up the ones after it.
export function createPrintQueue() {
  let tail = Promise.resolve();
  const ignore = () => {};
  return {
    run(task) {
      const result = tail.then(task);
      tail = result.then(ignore, ignore);
      return result;
    },
    // Settles when every task queued so far has settled.
    idle() {
      return tail;
    },
  };
}
