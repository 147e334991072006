// A starter's own client at the top level: never copied.
console.log('client dello starter');
