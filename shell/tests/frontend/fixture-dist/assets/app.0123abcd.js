console.log("built-in app");
