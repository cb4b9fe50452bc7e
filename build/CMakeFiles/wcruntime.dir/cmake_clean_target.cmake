file(REMOVE_RECURSE
  "libwcruntime.a"
)
