// Marks the page as having run a script of its own file (index.html loads it).
document.documentElement.dataset.script = "loaded";
