import "cycle.js";
var fromLib = 1;
