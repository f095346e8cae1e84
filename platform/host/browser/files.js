// The page's files for the C library: a read-only table of what the page
// fetched, in place of emscripten's file system (the program links with
// FILESYSTEM=0). The program, FreeType and SDL open, read, seek and stat
// files by path as on the desktop; writing is refused, and a path that isn't
// in the table is not there.
//
// The page sets, before the program starts:
//   Module.files   {path: Uint8Array}, absolute paths or relative to /; a
//                  file still on its way is the promise of its bytes (null
//                  for none), and isn't there until it has come

mergeInto(LibraryManager.library, {
  $VorlaniFiles__deps: ['$VorlaniWeb'],
  $VorlaniFiles: {
    open: {},   // fd: {data, position}
    nextFd: 3,  // 0 to 2 are the standard streams

    // A path as the table keys it: relative ones from the root, no '.' or
    // empty parts, '..' taken back.
    normal: function(path) {
      var parts = [];
      path.split('/').forEach(function(part) {
        if (part === '..') parts.pop();
        else if (part && part !== '.') parts.push(part);
      });
      return '/' + parts.join('/');
    },

    // The table entry at a path: bytes, the promise of a file on its way,
    // 'dir' for a folder that holds a file, or null. A promised file goes
    // into the table when it comes (out of it, if it doesn't), and a wait for
    // input ends then, as the program may be waiting on it.
    entry: function(path) {
      var files = Module['files'] || {};
      var found = null;
      for (var name in files) {
        var file = files[name];
        if (file && file.then && !file.watched) {
          file.watched = true;
          file.then(VorlaniFiles.settle.bind(null, files, name, file));
        }
        var at = VorlaniFiles.normal(name);
        if (at === path) found = file;
        else if (!found && (path === '/' || at.lastIndexOf(path + '/', 0) === 0)) found = 'dir';
      }
      return found;
    },

    settle: function(files, name, promise, data) {
      if (files[name] !== promise) return;
      if (data) files[name] = data;
      else delete files[name];
      if (VorlaniWeb.wake) VorlaniWeb.wake();
    },

    // The file at a path or 'dir', as the C library finds it: one on its way isn't there yet.
    find: function(pathPtr) {
      var found = VorlaniFiles.entry(VorlaniFiles.normal(UTF8ToString(pathPtr)));
      return found && found.then ? null : found;
    },

    // The stat fields the C library reads: a read-only file or folder, its
    // size, and one time for all (the page's files never change).
    stat: function(found, buf) {
      var isDir = found === 'dir';
      for (var i = 0; i < {{{ C_STRUCTS.stat.__size__ }}}; i += 4) HEAP32[(buf + i) >> 2] = 0;
      {{{ makeSetValue('buf', C_STRUCTS.stat.st_mode, 'isDir ? 0x416D : 0x8124', 'i32') }}};  // S_IFDIR 0555, S_IFREG 0444
      {{{ makeSetValue('buf', C_STRUCTS.stat.st_nlink, '1', 'i32') }}};
      {{{ makeSetValue('buf', C_STRUCTS.stat.st_size, 'isDir ? 4096 : found.length', 'i64') }}};
      {{{ makeSetValue('buf', C_STRUCTS.stat.st_blksize, '4096', 'i32') }}};
      return 0;
    }
  },

  // Whether the file at a path is on its way: neither there nor known not to be.
  vorlani_web_file_coming__deps: ['$VorlaniFiles'],
  vorlani_web_file_coming: function(pathPtr) {
    var found = VorlaniFiles.entry(VorlaniFiles.normal(UTF8ToString(pathPtr)));
    return found && found.then ? 1 : 0;
  },

  __syscall_open__deps: ['$VorlaniFiles'],
  __syscall_open: function(path, flags, varargs) {
    var found = VorlaniFiles.find(path);
    if (!found) return -{{{ cDefine('ENOENT') }}};
    if ((flags & {{{ cDefine('O_ACCMODE') }}}) !== {{{ cDefine('O_RDONLY') }}}) return -{{{ cDefine('EROFS') }}};
    if (found === 'dir') return -{{{ cDefine('EISDIR') }}};
    var fd = VorlaniFiles.nextFd++;
    VorlaniFiles.open[fd] = {data: found, position: 0};
    return fd;
  },

  __syscall_stat64__deps: ['$VorlaniFiles'],
  __syscall_stat64: function(path, buf) {
    var found = VorlaniFiles.find(path);
    return found ? VorlaniFiles.stat(found, buf) : -{{{ cDefine('ENOENT') }}};
  },

  __syscall_lstat64__deps: ['__syscall_stat64'],
  __syscall_lstat64: function(path, buf) {
    return ___syscall_stat64(path, buf);
  },

  __syscall_fstatat64__deps: ['__syscall_stat64'],
  __syscall_fstatat64: function(dirfd, path, buf, flags) {
    return ___syscall_stat64(path, buf);  // every path the program names is absolute or from the root
  },

  __syscall_fstat64__deps: ['$VorlaniFiles'],
  __syscall_fstat64: function(fd, buf) {
    var file = VorlaniFiles.open[fd];
    return file ? VorlaniFiles.stat(file.data, buf) : -{{{ cDefine('EBADF') }}};
  },

  __syscall_fcntl64__deps: ['$VorlaniFiles'],
  __syscall_fcntl64: function(fd, cmd, varargs) {
    return VorlaniFiles.open[fd] ? 0 : -{{{ cDefine('EBADF') }}};
  },

  fd_read__deps: ['$VorlaniFiles'],
  fd_read: function(fd, iov, iovcnt, pnum) {
    var file = VorlaniFiles.open[fd];
    if (!file) return {{{ cDefine('EBADF') }}};
    var total = 0;
    for (var i = 0; i < iovcnt; ++i) {
      var ptr = HEAPU32[(iov + i * 8) >> 2], len = HEAPU32[(iov + i * 8 + 4) >> 2];
      var chunk = file.data.subarray(file.position, file.position + len);
      HEAPU8.set(chunk, ptr);
      file.position += chunk.length;
      total += chunk.length;
      if (chunk.length < len) break;
    }
    HEAPU32[pnum >> 2] = total;
    return 0;
  },

  fd_seek__deps: ['$VorlaniFiles'],
  fd_seek: function(fd, offset_low, offset_high, whence, newOffset) {
    var file = VorlaniFiles.open[fd];
    if (!file) return {{{ cDefine('EBADF') }}};
    var offset = offset_high * 4294967296 + (offset_low >>> 0);
    var base = whence === {{{ cDefine('SEEK_SET') }}} ? 0 : whence === {{{ cDefine('SEEK_CUR') }}} ? file.position
             : whence === {{{ cDefine('SEEK_END') }}} ? file.data.length : NaN;
    var position = base + offset;
    if (!(position >= 0)) return {{{ cDefine('EINVAL') }}};
    file.position = position;
    {{{ makeSetValue('newOffset', '0', 'position', 'i64') }}};
    return 0;
  },

  fd_close__deps: ['$VorlaniFiles'],
  fd_close: function(fd) {
    if (fd < 3) return 0;
    if (!VorlaniFiles.open[fd]) return {{{ cDefine('EBADF') }}};
    delete VorlaniFiles.open[fd];
    return 0;
  }
});
