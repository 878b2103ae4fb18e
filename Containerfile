FROM debian:12 AS build
# The image of the README's Kubernetes example: Debian 12 with the
# ifs-search package installed. Built from the checkout, two stages: the
# first builds the program and its .deb as `make package` does, the second
# installs that package on a clean Debian 12 and checks it runs.
#
#   docker build -f Containerfile --build-arg MAINTAINER="Name <address>" -t ifs-search .
#   (or: podman build --build-arg MAINTAINER="Name <address>" -t ifs-search .)
#
# MAINTAINER is whoever makes the image, the package's maintainer: the
# package is not made without one. tests/package runs the second stage's
# steps against the same package.
ARG MAINTAINER
COPY scripts/ /src/scripts/
RUN /src/scripts/install-deps build
COPY . /src
RUN cmake -S /src -B /build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DIFS_BUILD_BENCH=OFF \
      "-DIFS_PACKAGE_MAINTAINER=$MAINTAINER" \
 && cmake --build /build -j "$(nproc)" \
 && cd /build && cpack -G DEB

FROM debian:12
COPY --from=build /build/ifs-search_*.deb /tmp/
RUN apt-get update \
 && apt-get install -y --no-install-recommends /tmp/ifs-search_*.deb \
 && rm -rf /var/lib/apt/lists/* /tmp/ifs-search_*.deb
RUN ifs-search --help >/dev/null \
 && check=$(mktemp -d) \
 && ifs-search --headless --quiet --seed 1 --count 1 --json --output "$check" \
 && rm -rf "$check"
