// Seeds for the URL-part routines: addresses shaped like those the engines,
// the update check and the scope explorer download.
#include <string>

#include "fuzz/seeds.h"

KESTRUNE_SEEDS(url_parts) {
  WriteSeed(folder, "query.txt", "http://www.example.com/search?q=word+other&start=10&num=50");
  WriteSeed(folder, "port.txt", "http://127.0.0.1:8080/p/q.html?x=1&y=2");
  WriteSeed(folder, "https.txt", "HTTPS://Secure.Example:443/a/b/project.kqp");
  WriteSeed(folder, "host.txt", "http://host");
  WriteSeed(folder, "slash.txt", "http://host/");
  WriteSeed(folder, "bad_port.txt", "http://host:8o/x:y/z");
  WriteSeed(folder, "no_scheme.txt", "www.kestrune.example/download/update/update.txt");
  WriteSeed(folder, "proxy.txt", "http://user:secret@proxy.example:3128//double//slash");
}
